// The real process runner with small programs of the system: exit codes, output, the environment,
// closed descriptors, input lines, and killing a whole process group when the context ends.
#include "platform/surec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>

#include "ortak/gecici_dizin.h"
#include "ortak/olaylar.h"
#include "ortak/sahte_saat.h"

namespace yorvel::platform {
namespace {

using namespace std::chrono_literals;

SurecIstegi istek(std::vector<std::string> argumanlar, bool cikti = true) {
  SurecIstegi i;
  i.argumanlar = std::move(argumanlar);
  i.ciktiOku = cikti;
  return i;
}

SurecSonucu calistir(const SurecIstegi& i, const BaglamPtr& baglam = Baglam::Arka()) {
  auto c = YerelSurecCalistirici();
  auto s = c->Baslat(i);
  EXPECT_TRUE(s) << s.hata().Metin();
  if (!s) return {};
  return (*s)->Bekle(baglam);
}

// Whether the process is gone (or only a zombie waiting for its parent).
bool bitmis(const std::string& pid) {
  std::ifstream f("/proc/" + pid + "/stat");
  std::string satir;
  if (!std::getline(f, satir)) return true;
  auto kapa = satir.rfind(')');
  return kapa != std::string::npos && satir.size() > kapa + 2 && satir[kapa + 2] == 'Z';
}

TEST(LinuxSurec, CikisKoduVeCikti) {
  auto s = calistir(istek({"sh", "-c", "printf 'Yeni kod üret\\n'; exit 12"}));
  EXPECT_FALSE(s.baglamBitti);
  EXPECT_EQ(s.cikisKodu, 12);
  EXPECT_EQ(s.cikti, "Yeni kod üret\n");

  s = calistir(istek({"sh", "-c", "kill -9 $$"}));
  EXPECT_EQ(s.sinyal, 9);

  auto c = YerelSurecCalistirici();
  EXPECT_FALSE(c->Baslat(istek({"yorvel-boyle-bir-program-yok"})));
  EXPECT_FALSE(c->Baslat(istek({})));
  EXPECT_FALSE(c->Baslat(istek({"sh", std::string("-c\0x", 4)})));
  EXPECT_TRUE(c->ProgramVar("sh"));
  EXPECT_FALSE(c->ProgramVar("yorvel-boyle-bir-program-yok"));
}

TEST(LinuxSurec, OrtamVeKapaliTanimlayicilar) {
  ::setenv("YORVEL_DENEME_KALAN", "1", 1);
  ::setenv("YORVEL_DENEME_SIL", "1", 1);
  ::setenv("ZENITY_CANCEL", "99", 1);
  auto i = istek({"env"});
  i.ortamSil = {"YORVEL_DENEME_SIL"};
  i.ortamOnekSil = {"ZENITY_"};
  i.ortamAyarla = {{"ZENITY_OK", "0"}, {"YORVEL_DENEME_KALAN", "2"}};
  auto s = calistir(i);
  EXPECT_NE(s.cikti.find("\nYORVEL_DENEME_KALAN=2\n"), std::string::npos) << s.cikti;
  EXPECT_NE(s.cikti.find("ZENITY_OK=0\n"), std::string::npos);
  EXPECT_EQ(s.cikti.find("ZENITY_CANCEL"), std::string::npos);
  EXPECT_EQ(s.cikti.find("YORVEL_DENEME_SIL"), std::string::npos);
  ::unsetenv("ZENITY_CANCEL");

  // A descriptor of this process that is not marked close-on-exec does not reach the child.
  int acik = ::open("/dev/null", O_RDONLY);
  int fd = ::fcntl(acik, F_DUPFD, 40);
  ::close(acik);
  ASSERT_GE(fd, 40);
  s = calistir(istek({"ls", "/proc/self/fd"}));
  ::close(fd);
  EXPECT_EQ(s.cikti.find("\n" + std::to_string(fd) + "\n"), std::string::npos) << s.cikti;
  EXPECT_NE(s.cikti.find("0\n1\n2\n"), std::string::npos) << s.cikti;
}

TEST(LinuxSurec, GirdiyeSatirYazilir) {
  auto c = YerelSurecCalistirici();
  auto i = istek({"head", "-n", "2"});
  i.girdiYaz = true;
  auto s = c->Baslat(i);
  ASSERT_TRUE(s);
  EXPECT_FALSE((*s)->Yaz("# birinci\n"));
  EXPECT_FALSE((*s)->Yaz("# ikinci\n"));
  auto sonuc = (*s)->Bekle(Baglam::Arka());
  EXPECT_EQ(sonuc.cikti, "# birinci\n# ikinci\n");
  // The reader is gone: an error, not a SIGPIPE that ends this process.
  EXPECT_TRUE((*s)->Yaz("# üçüncü\n"));
  EXPECT_TRUE((*s)->Yaz(std::string(5000, 'x')));
}

TEST(LinuxSurec, BaglamBitinceSurecGrubuOldurulur) {
  const yorvel::test::GeciciDizin gecici("yorvel-surec");
  const std::string hazir = gecici.Yol() + "/hazir";
  const auto dosyaVar = [&] { return std::ifstream(hazir).good(); };
  // The child starts and tells it is ready; then its deadline passes on the test clock.
  const auto sureDolunca = [&](const std::string& betik) {
    std::remove(hazir.c_str());
    auto saat = std::make_shared<yorvel::test::SahteSaat>();
    auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(saat), 300ms);
    auto c = YerelSurecCalistirici();
    auto s = c->Baslat(istek({"sh", "-c", betik, "sh", hazir}));
    EXPECT_TRUE(s) << s.hata().Metin();
    if (!s) return SurecSonucu{};
    auto sonuc = std::async(std::launch::async, [&, b = baglam] { return (*s)->Bekle(b); });
    EXPECT_TRUE(yorvel::test::OrtakOlaylar().Bekle(dosyaVar));
    saat->Ilerlet(300ms);
    EXPECT_EQ(sonuc.wait_for(5s), std::future_status::ready);
    return sonuc.get();
  };

  // The shell starts a grandchild and prints its pid; both must go when the context ends.
  auto s = sureDolunca("sleep 30 & echo $!; : > \"$1\"; wait");
  EXPECT_TRUE(s.baglamBitti);
  EXPECT_EQ(s.sinyal, SIGTERM);
  ASSERT_FALSE(s.cikti.empty());
  std::string torun = s.cikti.substr(0, s.cikti.find('\n'));
  EXPECT_TRUE(yorvel::test::OrtakOlaylar().Bekle([&] { return bitmis(torun); })) << torun;

  // One that ignores the polite request is killed.
  s = sureDolunca("trap '' TERM; : > \"$1\"; sleep 30");
  EXPECT_TRUE(s.baglamBitti);
  EXPECT_EQ(s.sinyal, SIGKILL);
}

TEST(LinuxSurec, YokEdilenSurecOldurulurVeToplanir) {
  {
    auto c = YerelSurecCalistirici();
    auto s = c->Baslat(istek({"sh", "-c", "echo $$; exec sleep 30"}));
    ASSERT_TRUE(s);
  }
  // Nothing to assert beyond returning promptly: the destructor killed and reaped the child, so no
  // zombie of ours is left (waitpid finds no child).
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace yorvel::platform
