// The real reader under Wine with a stand-in package manager copied to the expected place: its
// arguments, a created main file, a failure with output on both streams, and a hang that the
// context's end ends together with the child it started.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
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
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

fs::path buProgramKlasoru() {
  wchar_t yol[MAX_PATH];
  // sahte_winget.exe is expected beside the running test executable.
  GetModuleFileNameW(nullptr, yol, MAX_PATH);
  return fs::path(yol).parent_path();
}

class KurulumWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(kok_ / "Microsoft" / "WindowsApps");
    // copy_file fails if the target already exists, so each test relies on its fresh temporary
    // folder.
    fs::copy_file(buProgramKlasoru() / "sahte_winget.exe", kok_ / "Microsoft" / "WindowsApps" / "winget.exe");
    SetEnvironmentVariableW(L"LOCALAPPDATA", kok_.wstring().c_str());
    SetEnvironmentVariableW(L"SAHTE_WINGET_KAYIT", (kok_ / "argumanlar").wstring().c_str());
  }
  void TearDown() override {
    // Passing nullptr deletes the variables, so no mode carries over to the next test.
    SetEnvironmentVariableW(L"SAHTE_WINGET_KIP", nullptr);
    SetEnvironmentVariableW(L"SAHTE_WINGET_KAYIT", nullptr);
  }
  protokol::Sonuc kur(const std::wstring& kip, const BaglamPtr& baglam = Baglam::Arka()) {
    SetEnvironmentVariableW(L"SAHTE_WINGET_KIP", kip.c_str());
    auto o = YerelKurulumOkuyucu();
    return programKur(*o, baglam, test::KomutYap("program_kur", {{"paket", "winscp"}}));
  }
  fs::path anaDosya() const { return kok_ / "Programs" / "WinSCP" / "WinSCP.exe"; }
  yorvel::test::GeciciDizin dizin_{"yorvel-kur"};
  fs::path kok_ = dizin_.Yol();
};

TEST_F(KurulumWindows, ArgumanlarVeAnaDosya) {
  fs::create_directories(anaDosya().parent_path());
  auto s = kur(L"olustur:" + anaDosya().wstring());
  EXPECT_TRUE(s.Ok) << s.Hata << " " << s.Ozet;
  EXPECT_EQ(s.Ozet, "WinSCP kuruldu ve dosyası doğrulandı");
  EXPECT_EQ(oku(kok_ / "argumanlar"),
            "install\n-e\n--id\nWinSCP.WinSCP\n--scope\nuser\n--silent\n--accept-package-agreements\n"
            "--accept-source-agreements\n--disable-interactivity\n");
  // The main file now exists, so the failing mode is never run and the install is skipped.
  EXPECT_EQ(kur(L"basarisiz").Ozet, "WinSCP zaten kurulu, kurulum atlandı");
}

TEST_F(KurulumWindows, BasarisizlikHerIkiAkisla) {
  // A folder at the main file's path leaves dogrulandi false after the failing run.
  fs::create_directories(anaDosya());  // a folder in the main file's place does not count
  auto s = kur(L"basarisiz");
  EXPECT_FALSE(s.Ok);
  EXPECT_EQ(s.Hata, "kurulum_basarisiz");
  EXPECT_EQ(s.Alanlar.at("cikis_kodu"), protokol::Deger(std::int64_t{0x8A15002B}));
  EXPECT_EQ(s.Alanlar.at("dogrulandi"), protokol::Deger(false));
  // The stdout line comes before the stderr line in the summary.
  EXPECT_EQ(s.Ozet, "WinSCP kurulamadı (çıkış 2316632107) · Paket bulundu · Kurulum basarisiz");
}

TEST_F(KurulumWindows, BaglamBitinceIsNesnesiOldurulur) {
  const auto pidDosyasi = kok_ / "cocuk";
  auto saat = std::make_shared<yorvel::test::SahteSaat>();
  // The deadline is on the fake clock and advances only after the pid file is written, so the
  // timeout cannot fire before the child exists.
  auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(saat), 1500ms);
  auto sonuc = std::async(std::launch::async, [&, b = baglam] { return kur(L"asili:" + pidDosyasi.wstring(), b); });
  // Once the child has written its pid, the deadline passes on the test clock.
  ASSERT_TRUE(yorvel::test::OrtakOlaylar().Bekle([&] { return !oku(pidDosyasi).empty(); }));
  saat->Ilerlet(1500ms);
  ASSERT_EQ(sonuc.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(sonuc.get().Hata, "zaman_asimi");
  const auto pid = oku(pidDosyasi);
  ASSERT_FALSE(pid.empty());
  // A null handle means the pid no longer names a process that can be opened, which the test
  // accepts as ended.
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(pid)));
  if (h != nullptr) {
    // Gives the child up to 5 s to exit after the context has ended.
    EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0) << "the child outlived the context";
    CloseHandle(h);
  }
}

TEST_F(KurulumWindows, PaketYoneticisiYok) {
  fs::remove(kok_ / "Microsoft" / "WindowsApps" / "winget.exe");
  EXPECT_EQ(kur(L"basarisiz").Hata, "winget_yok");
}

}  // namespace
}  // namespace yorvel::komut
