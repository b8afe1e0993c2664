/*
 * Runs the tests' Windows side as Linux child processes of Wine: pencere_eli.exe lists, waits for
 * and clicks the agent's windows, yorvel.exe is started through pencere_eli's calistir, a helper
 * tool adds and removes trusted roots, and wineboot and taskkill end sessions. Hazirla checks the
 * display, Wine and the build folder before any object exists. Each child gets the environment of
 * wineOrtami. pencere_eli's tab-separated lines come back as WinePencere values through coz. Roots
 * added by KokEkle are copied into a temporary folder and removed again by the destructor.
 */
#include "uctan_wine/wine_masasi.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace yorvel::uctan::wine {

namespace {

const std::string kWine = "/usr/lib/wine/wine64";

// Every Wine program of the tests: quiet, and without the proxies of the person running them.
OrtamDegisikligi wineOrtami() {
  return {{"WINEDEBUG", "-all"},       {"HTTPS_PROXY", std::nullopt}, {"https_proxy", std::nullopt},
          {"NO_PROXY", std::nullopt}, {"no_proxy", std::nullopt},     {"http_proxy", std::nullopt},
          {"HTTP_PROXY", std::nullopt}};
}

// Tests only read permission; an empty path counts as absent.
bool calistirilabilir(const std::string& yol) { return !yol.empty() && ::access(yol.c_str(), R_OK) == 0; }

// Undoes pencere_eli's escaping: a backslash followed by n or t gives a line end or tab, before
// any other character gives that character, so "a\\tb" becomes "a", tab, "b" and a doubled
// backslash becomes one; a lone trailing backslash is kept.
std::string kacisCoz(const std::string& s) {
  std::string v;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      v += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      v += s[i];
    }
  }
  return v;
}

// Any other name, including the "bilinmeyen" that pencere_eli writes, maps to Bilinmeyen.
Tur turu(const std::string& ad) {
  if (ad == "kod") return Tur::Kod;
  if (ad == "onay") return Tur::Onay;
  if (ad == "oturum") return Tur::Oturum;
  if (ad == "bilgi") return Tur::Bilgi;
  return Tur::Bilinmeyen;
}

const char* turAdi(Tur t) {
  switch (t) {
    case Tur::Kod: return "kod";
    case Tur::Onay: return "onay";
    case Tur::Oturum: return "oturum";
    case Tur::Bilgi: return "bilgi";
    case Tur::Bilinmeyen: break;
  }
  return "bilinmeyen";
}

// The lines of pencere_eli: HWND, kind, text, then ID:ENABLED:CAPTION for each button.
std::vector<WinePencere> coz(const std::string& cikti) {
  std::vector<WinePencere> v;
  std::istringstream satirlar(cikti);
  for (std::string satir; std::getline(satirlar, satir);) {
    std::vector<std::string> alan;
    std::istringstream parcalar(satir);
    for (std::string a; std::getline(parcalar, a, '\t');) alan.push_back(a);
    // Lines with fewer than the handle, kind and text fields are dropped.
    if (alan.size() < 3) continue;
    WinePencere p{alan[0], turu(alan[1]), kacisCoz(alan[2]), {}};
    for (std::size_t i = 3; i < alan.size(); ++i) {
      // Only the first two colons split, so a caption may hold colons: "6:1:Kabul et" gives id 6,
      // enabled, caption "Kabul et"; a field lacking either colon is skipped.
      const auto a = alan[i].find(':'), b = alan[i].find(':', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      p.dugmeler.push_back({std::atoi(alan[i].substr(0, a).c_str()), alan[i].substr(a + 1, b - a - 1) == "1",
                            kacisCoz(alan[i].substr(b + 1))});
    }
    v.push_back(p);
  }
  return v;
}

}  // namespace

std::string WinePencere::Dugmesi(int dugme) const {
  for (const auto& d : dugmeler) {
    if (d.id == dugme) return d.metin;
  }
  return {};
}

std::string WindowsYolu(const std::string& yol) {
  // "/tmp/a" becomes "Z:\tmp\a".
  std::string w = "Z:" + yol;
  for (char& c : w) {
    if (c == '/') c = '\\';
  }
  return w;
}

std::unique_ptr<WineMasasi> WineMasasi::Hazirla(std::string& neden) {
  const char* ekran = std::getenv("DISPLAY");
  if (ekran == nullptr || *ekran == '\0') {
    neden = "DISPLAY yok (xvfb-run altında, üzerinde bir Wine sunucusu ile çalıştırın)";
    return nullptr;
  }
  if (!calistirilabilir(kWine)) {
    neden = kWine + " bulunamadı";
    return nullptr;
  }
  const char* ortam = std::getenv("YORVEL_WINDOWS_INSA");
  // The environment variable wins over the value built in; the path is made absolute so its Z:
  // form is valid inside Wine.
  std::string insa = ortam != nullptr && *ortam != '\0' ? ortam : YORVEL_WINDOWS_INSA;
  if (!insa.empty()) insa = std::filesystem::absolute(insa).lexically_normal().string();
  if (insa.empty()) {
    neden = "Windows yapısı verilmedi (YORVEL_WINDOWS_INSA)";
    return nullptr;
  }
  std::unique_ptr<WineMasasi> m(new WineMasasi());
  m->wine_ = kWine;
  m->yorvel_ = insa + "/src/ajan/yorvel.exe";
  m->el_ = insa + "/tests/uctan_wine/pencere_eli.exe";
  m->arac_ = insa + "/tests/baglanti/wine_arac.exe";
  // The helper tool is not required here; KokEkle checks it, so tests that add no root run without
  // it.
  for (const auto* yol : {&m->yorvel_, &m->el_}) {
    if (!calistirilabilir(*yol)) {
      neden = *yol + " yok";
      return nullptr;
    }
  }
  return m;
}

WineMasasi::~WineMasasi() {
  // Removes every root KokEkle recorded; the tool's exit codes are ignored.
  for (const auto& pem : kokler_) arac("kok-sil", pem);
}

int WineMasasi::arac(const std::string& islem, const std::string& pem) const {
  Cocuk s({wine_, arac_, islem, WindowsYolu(pem)}, wineOrtami());
  return s.Bitir(60s);
}

std::optional<std::string> WineMasasi::KokEkle(const std::string& pem) {
  if (!calistirilabilir(arac_)) return arac_ + " yok";
  // Copies are named by how many roots are recorded so far (0.pem, 1.pem, ...); only successful
  // adds are recorded.
  const std::string kopya = kokKopyalari_.Yol() + "/" + std::to_string(kokler_.size()) + ".pem";
  std::error_code ec;
  if (!std::filesystem::copy_file(pem, kopya, ec)) return "kopyalanamadı: " + pem + ": " + ec.message();
  if (arac("kok-ekle", kopya) != 0) return "kök deposuna eklenemedi: " + pem;
  kokler_.push_back(kopya);
  return std::nullopt;
}

std::unique_ptr<Cocuk> WineMasasi::Ajan(const std::string& yerel, const std::vector<std::string>& arg) const {
  // The agent runs under pencere_eli's calistir, which sets LOCALAPPDATA inside Wine and ends the
  // agent when pencere_eli ends.
  std::vector<std::string> a = {wine_, el_, "calistir", WindowsYolu(yerel), WindowsYolu(yorvel_)};
  a.insert(a.end(), arg.begin(), arg.end());
  OrtamDegisikligi o = wineOrtami();
  // Only the agent gets this variable; pencere_eli and the tool do not.
  o["VORI_GELISTIRME"] = "1";
  return std::make_unique<Cocuk>(a, o);
}

std::string WineMasasi::el(const std::vector<std::string>& arg, int* kod, std::chrono::seconds sure) const {
  std::vector<std::string> a = {wine_, el_};
  a.insert(a.end(), arg.begin(), arg.end());
  Cocuk s(a, wineOrtami());
  // Callers that wait pass their wait plus 60 s, so pencere_eli's own deadline passes first and it
  // still prints what is on screen.
  const int k = s.Bitir(sure);
  if (kod != nullptr) *kod = k;
  return s.Cikti();
}

int WineMasasi::OturumuBitir() const {
  Cocuk s({wine_, "wineboot", "--end-session"}, wineOrtami());
  return s.Bitir(60s);
}

int WineMasasi::KapatIste(const WinePencere& p) const {
  int kod = -1;
  std::string pid = el({"sureci", p.id}, &kod);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r')) pid.pop_back();
  // -1 when pencere_eli failed or printed no process id, before taskkill is tried.
  if (kod != 0 || pid.empty()) return -1;
  Cocuk s({wine_, "taskkill", "/pid", pid}, wineOrtami());
  return s.Bitir(60s);
}

std::vector<WinePencere> WineMasasi::Pencereler() { return coz(el({"liste"})); }

std::optional<WinePencere> WineMasasi::Bekle(Tur tur, const std::string& haric, std::chrono::seconds sure) {
  int kod = -1;
  const auto v = coz(el({"bekle", turAdi(tur), haric, std::to_string(sure.count())}, &kod, sure + 60s));
  // A failed wait also prints every window, so the exit code, not the output, decides.
  if (kod != 0 || v.empty()) return std::nullopt;
  return v.front();
}

bool WineMasasi::Kalmadi(Tur tur, std::chrono::seconds sure) {
  int kod = -1;
  el({"kalmadi", turAdi(tur), std::to_string(sure.count())}, &kod, sure + 60s);
  return kod == 0;
}

bool WineMasasi::Gitti(const WinePencere& p, std::chrono::seconds sure) {
  int kod = -1;
  el({"gitti", p.id, std::to_string(sure.count())}, &kod, sure + 60s);
  return kod == 0;
}

bool WineMasasi::Tikla(const WinePencere& p, int dugme) {
  int kod = -1;
  el({"tikla", p.id, std::to_string(dugme)}, &kod);
  return kod == 0;
}

void WineMasasi::Goruntu(const std::string& ad) const {
  std::this_thread::sleep_for(1s);  // let Wine paint it
  yorvel::test::EkranGoruntusu(std::getenv("DISPLAY"), ad, "");
}

std::string WineMasasi::Ozet() {
  std::string s = "ekranda:";
  // Lists kind and handle of each window, from a fresh pencere_eli listing.
  for (const auto& p : Pencereler()) s += std::string(" [") + gui::TurAdi(p.tur) + " " + p.id + "]";
  return s;
}

}  // namespace yorvel::uctan::wine
