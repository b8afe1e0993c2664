// The real reader with a fake package manager at the expected place: a script that records its
// arguments and then creates the main file, fails, or hangs with a child until the context ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "komut/program_kur/kur.h"
#include "ortak/gecici_dizin.h"
#include "ortak/olaylar.h"
#include "ortak/sahte_saat.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string oku(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool yasiyor(const std::string& pid) {
  std::ifstream f("/proc/" + pid + "/stat");
  std::string satir;
  if (!std::getline(f, satir)) return false;
  auto kapa = satir.rfind(')');
  return !(kapa != std::string::npos && satir.size() > kapa + 2 && satir[kapa + 2] == 'Z');
}

class KurulumLinux : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(kok_ / "Microsoft" / "WindowsApps");
    const char* eski = std::getenv("LOCALAPPDATA");
    if (eski != nullptr) eski_ = eski;
    ::setenv("LOCALAPPDATA", kok_.c_str(), 1);
  }
  void TearDown() override {
    if (eski_)
      ::setenv("LOCALAPPDATA", eski_->c_str(), 1);
    else
      ::unsetenv("LOCALAPPDATA");
  }
  // The fake package manager: records its arguments one per line, then runs `govde`.
  void winget(const std::string& govde) {
    const auto yol = kok_ / "Microsoft" / "WindowsApps" / "winget.exe";
    std::ofstream f(yol);
    f << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$LOCALAPPDATA/argumanlar\"\n" << govde << "\n";
    f.close();
    fs::permissions(yol, fs::perms::owner_all);
  }
  protokol::Sonuc kur(const BaglamPtr& baglam = Baglam::Arka()) {
    auto o = YerelKurulumOkuyucu();
    return programKur(*o, baglam, test::KomutYap("program_kur", {{"paket", "winscp"}}));
  }
  yorvel::test::GeciciDizin dizin_{"yorvel-kur"};
  fs::path kok_ = dizin_.Yol();
  std::optional<std::string> eski_;
};

TEST_F(KurulumLinux, ArgumanlarKaydedilirAnaDosyaOlusur) {
  winget("mkdir -p \"$LOCALAPPDATA/Programs/WinSCP\" && : > \"$LOCALAPPDATA/Programs/WinSCP/WinSCP.exe\"");
  auto s = kur();
  EXPECT_TRUE(s.Ok) << s.Hata << " " << s.Ozet;
  EXPECT_EQ(s.Ozet, "WinSCP kuruldu ve dosyası doğrulandı");
  EXPECT_EQ(oku(kok_ / "argumanlar"),
            "install\n-e\n--id\nWinSCP.WinSCP\n--scope\nuser\n--silent\n--accept-package-agreements\n"
            "--accept-source-agreements\n--disable-interactivity\n");
  // The second run finds the file and starts nothing.
  fs::remove(kok_ / "argumanlar");
  s = kur();
  EXPECT_EQ(s.Ozet, "WinSCP zaten kurulu, kurulum atlandı");
  EXPECT_FALSE(fs::exists(kok_ / "argumanlar"));
}

TEST_F(KurulumLinux, BasarisizlikCiktisiOzette) {
  winget("echo 'Paket bulundu'; echo 'İndirme başarısız' >&2; exit 3");
  auto s = kur();
  EXPECT_FALSE(s.Ok);
  EXPECT_EQ(s.Hata, "kurulum_basarisiz");
  EXPECT_EQ(s.Alanlar.at("cikis_kodu"), protokol::Deger(3));
  EXPECT_EQ(s.Ozet, "WinSCP kurulamadı (çıkış 3) · Paket bulundu · İndirme başarısız");

  // A main file that is a folder, or a link to one, is not the program.
  fs::create_directories(kok_ / "Programs" / "WinSCP" / "WinSCP.exe");
  winget("exit 0");
  s = kur();
  EXPECT_EQ(s.Hata, "kurulum_basarisiz");
  EXPECT_EQ(s.Alanlar.at("dogrulandi"), protokol::Deger(false));
}

TEST_F(KurulumLinux, PaketYoneticisiYoksaYaDaKirikBaglantiysa) {
  EXPECT_EQ(kur().Hata, "winget_yok");
  // A link whose target is missing still counts as there, as the execution alias does.
  fs::create_symlink(kok_ / "yok", kok_ / "Microsoft" / "WindowsApps" / "winget.exe");
  auto s = kur();
  EXPECT_EQ(s.Hata, "kurulum_basarisiz");
  EXPECT_EQ(s.Alanlar.at("cikis_kodu"), protokol::Deger(-1));
}

TEST_F(KurulumLinux, BaglamBitinceSurecVeCocuguOldurulur) {
  winget("sleep 300 & echo $! > \"$LOCALAPPDATA/cocuk\"; echo $$ > \"$LOCALAPPDATA/ana\"; wait");
  auto saat = std::make_shared<yorvel::test::SahteSaat>();
  auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(saat), 500ms);
  auto sonuc = std::async(std::launch::async, [&, b = baglam] { return kur(b); });
  // Once both have written their pids, the deadline passes on the test clock.
  ASSERT_TRUE(yorvel::test::OrtakOlaylar().Bekle([&] { return !oku(kok_ / "ana").empty(); }));
  saat->Ilerlet(500ms);
  ASSERT_EQ(sonuc.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(sonuc.get().Hata, "zaman_asimi");
  const auto ana = oku(kok_ / "ana"), cocuk = oku(kok_ / "cocuk");
  ASSERT_FALSE(ana.empty());
  ASSERT_FALSE(cocuk.empty());
  EXPECT_TRUE(yorvel::test::OrtakOlaylar().Bekle([&] { return !yasiyor(cocuk.substr(0, cocuk.find('\n'))); }));
  EXPECT_FALSE(yasiyor(ana.substr(0, ana.find('\n'))));
}

TEST_F(KurulumLinux, LocalAppDataYoksaDesteklenmiyor) {
  ::unsetenv("LOCALAPPDATA");
  EXPECT_EQ(kur().Hata, "desteklenmiyor");
}

}  // namespace
}  // namespace yorvel::komut
