// The real process runner on Windows with a child of its own (surec_yardimci.exe beside the test):
// exit codes, the end of a long output, killing a child and the grandchild it started when the
// context ends, and input that goes in whole or is reported.
#include "platform/surec.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"

namespace yorvel::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string yardimci() {
  wchar_t yol[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, yol, MAX_PATH);
  return (fs::path(std::wstring(yol, n)).parent_path() / "surec_yardimci.exe").string();
}

SurecIstegi istek(std::vector<std::string> argumanlar) {
  SurecIstegi i;
  i.argumanlar = {yardimci()};
  i.argumanlar.insert(i.argumanlar.end(), argumanlar.begin(), argumanlar.end());
  i.ciktiOku = true;
  i.pencereGizli = true;
  return i;
}

// Whether the process `pid` has ended (within a few seconds).
bool bitti(DWORD pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (h == nullptr) return true;
  const bool b = WaitForSingleObject(h, 5000) == WAIT_OBJECT_0;
  CloseHandle(h);
  return b;
}

TEST(WindowsSurec, CikisKoduVeUzunCiktininSonu) {
  auto c = YerelSurecCalistirici();
  for (const unsigned long kod : {0ul, 7ul, 0xC0000005ul}) {
    auto s = c->Baslat(istek({"cikis", std::to_string(kod)}));
    ASSERT_TAMAM(s);
    const SurecSonucu r = (*s)->Bekle(Baglam::Arka());
    EXPECT_FALSE(r.hata) << r.hata.Metin();
    EXPECT_EQ(static_cast<unsigned long>(static_cast<DWORD>(r.cikisKodu)), kod);
  }
  const std::size_t boy = kEnCokCikti * 3 / 2;
  for (const bool son : {false, true}) {
    SurecIstegi i = istek({"yaz", std::to_string(boy)});
    i.ciktiSonu = son;
    auto s = c->Baslat(i);
    ASSERT_TAMAM(s);
    const SurecSonucu r = (*s)->Bekle(Baglam::Arka());
    ASSERT_EQ(r.cikti.size(), kEnCokCikti) << son;
    EXPECT_EQ(r.cikti.substr(r.cikti.size() - 3), son ? "SON" : "aaa");
  }
}

TEST(WindowsSurec, IptalCocuguVeTorunuOldurur) {
  test::GeciciDizin d;
  const std::string kayit = d.Yol() + "\\kimlikler";
  auto s = YerelSurecCalistirici()->Baslat(istek({"torun", kayit}));
  ASSERT_TAMAM(s);
  auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
  auto sonuc = std::async(std::launch::async, [&, b = baglam] { return (*s)->Bekle(b); });
  DWORD cocuk = 0, torun = 0;
  for (int i = 0; i < 300 && torun == 0; ++i) {
    std::ifstream f(kayit);
    if (!(f >> cocuk >> torun)) torun = 0;
    if (torun == 0) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(torun, 0u) << "the child did not start its own";
  iptal();
  ASSERT_EQ(sonuc.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(sonuc.get().baglamBitti);
  EXPECT_TRUE(bitti(cocuk));
  EXPECT_TRUE(bitti(torun));
}

TEST(WindowsSurec, GirdiTamYazilirYaDaBildirilir) {
  auto c = YerelSurecCalistirici();
  SurecIstegi i = istek({"oku"});
  i.girdiYaz = true;
  auto s = c->Baslat(i);
  ASSERT_TAMAM(s);
  EXPECT_TAMAM((*s)->Yaz("merhaba dünya\n"));
  EXPECT_EQ((*s)->Bekle(Baglam::Arka()).cikti, "merhaba dünya\n");

  // A child that never reads: the pipe fills, and no text goes in half without a word.
  i = istek({"uyu"});
  i.girdiYaz = true;
  s = c->Baslat(i);
  ASSERT_TAMAM(s);
  const std::string parca(40 * 1024, 'x');
  bool reddedildi = false;
  for (int n = 0; n < 4 && !reddedildi; ++n) reddedildi = static_cast<bool>((*s)->Yaz(parca));
  EXPECT_TRUE(reddedildi) << "a full pipe took more";
  EXPECT_HATALI((*s)->Yaz(std::string(kEnCokCikti + 1, 'y')));
}

}  // namespace
}  // namespace yorvel::platform
