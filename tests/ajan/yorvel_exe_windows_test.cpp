// yorvel.exe is a program of the GUI subsystem (no console of its own): what it writes to standard
// output and standard error must still reach a caller that redirects them, to a pipe or to files.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ajan/surum.h"
#include "ortak/gecici_dizin.h"
#include "platform/metin_windows.h"
#include "platform/surec.h"
#include "platform/tutamak_windows.h"

namespace yorvel::ajan {
namespace {

// yorvel.exe, in the folder of this test program.
std::wstring programYolu() {
  wchar_t yol[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, yol, MAX_PATH);
  std::wstring dizin(yol, n);
  dizin.resize(dizin.find_last_of(L"\\/") + 1);
  return dizin + platform::Genis(YORVEL_PROGRAMI_GORELI);
}

struct Cikis {
  DWORD kod = 0;
  std::string cikti, hata;
};

std::string oku(const std::string& yol) {
  std::ifstream f(yol, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs the program with its standard output and error redirected to two files.
Cikis dosyalaraYonlendir(const std::vector<std::string>& arg) {
  yorvel::test::GeciciDizin dizin;
  SECURITY_ATTRIBUTES miras{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto ac = [&](const char* ad) {
    return platform::DosyaTutamak(CreateFileW(platform::Genis(dizin.Yol(ad)).c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ, &miras, CREATE_ALWAYS, 0, nullptr));
  };
  platform::DosyaTutamak cikti = ac("cikti"), hata = ac("hata");
  EXPECT_TRUE(cikti && hata);
  std::wstring satir = L"\"" + programYolu() + L"\"";
  for (const auto& a : arg) satir += L" " + platform::Genis(a);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = cikti.Al();
  si.hStdError = hata.Al();
  PROCESS_INFORMATION pi{};
  Cikis c;
  if (!CreateProcessW(nullptr, satir.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "CreateProcessW: " << GetLastError();
    return c;
  }
  platform::Tutamak surec(pi.hProcess), is(pi.hThread);
  EXPECT_EQ(WaitForSingleObject(surec.Al(), 60000), WAIT_OBJECT_0);
  GetExitCodeProcess(surec.Al(), &c.kod);
  cikti.Sifirla();
  hata.Sifirla();
  c.cikti = oku(dizin.Yol("cikti"));
  c.hata = oku(dizin.Yol("hata"));
  return c;
}

// Runs it through the platform's runner, which reads both streams from one pipe.
Cikis boruyaYonlendir(const std::vector<std::string>& arg) {
  platform::SurecIstegi istek;
  istek.argumanlar = {platform::Dar(programYolu())};
  istek.argumanlar.insert(istek.argumanlar.end(), arg.begin(), arg.end());
  istek.ciktiOku = true;
  istek.hataCiktisiDa = true;
  Cikis c;
  auto surec = platform::YerelSurecCalistirici()->Baslat(istek);
  if (!surec) {
    ADD_FAILURE() << surec.hata().Metin();
    return c;
  }
  const auto s = (*surec)->Bekle(Baglam::Sureli(Baglam::Arka(), std::chrono::seconds(60)).first);
  c.kod = static_cast<DWORD>(s.cikisKodu);
  c.cikti = s.cikti;
  return c;
}

TEST(YorvelExe, YonlendirilenAkislaraYazar) {
  SetEnvironmentVariableW(L"VORI_GELISTIRME", nullptr);  // the relay address check applies
  const struct {
    std::vector<std::string> arg;
    DWORD kod;
    std::string cikti, hata;
  } durumlar[] = {
      {{"--surum"}, 0, "yorvel " + std::string(Surum()) + "\n", ""},
      // A refusal at start-up goes to standard error, as the log does.
      {{"--relay", "ws://relay.example/vori/ws"},
       2,
       "",
       "yorvel: relay yalnız şifreli (wss://) olabilir; \"ws\" reddedildi — sahte/şifresiz sunucu koruması\n"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.arg.back());
    const Cikis dosya = dosyalaraYonlendir(d.arg);
    EXPECT_EQ(dosya.kod, d.kod);
    EXPECT_EQ(dosya.cikti, d.cikti);
    EXPECT_EQ(dosya.hata, d.hata);
    const Cikis boru = boruyaYonlendir(d.arg);
    EXPECT_EQ(boru.kod, d.kod);
    EXPECT_EQ(boru.cikti, d.cikti + d.hata);
  }
}

}  // namespace
}  // namespace yorvel::ajan
