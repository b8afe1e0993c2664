/*
 * Recognises the agent's dialogs on the test display by reading the command line of the zenity
 * process behind each window, and waits on them by polling. Pencereler builds the list afresh from
 * the display on each call, and Bekle, Kalmadi and Ozet call it every round, so each sees the
 * windows as they are at that moment. The waits poll every 100 ms until their deadline.
 */
#include "uctan_gui/ekran.h"


#include <fstream>
#include <iterator>
#include <thread>

namespace yorvel::uctan::gui {

namespace {

constexpr const char* kBaslik = "Velnor uzak destek";

// The arguments a process was started with.
std::vector<std::string> argumanlari(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  // /proc/<pid>/cmdline ends each argument with a NUL byte, so "zenity\0--question\0" splits into
  // {"zenity", "--question"}; a process already gone gives an empty file and so no arguments.
  std::string hepsi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> v;
  std::string parca;
  for (char c : hepsi) {
    if (c == '\0') {
      v.push_back(parca);
      parca.clear();
    } else {
      parca += c;
    }
  }
  return v;
}

bool basliyor(const std::string& s, const std::string& on) { return s.rfind(on, 0) == 0; }

}  // namespace

const char* TurAdi(Tur t) {
  switch (t) {
    case Tur::Kod: return "kod penceresi";
    case Tur::Onay: return "onay kutusu";
    case Tur::Oturum: return "oturum penceresi";
    case Tur::Bilgi: return "bilgi kutusu";
    case Tur::Bilinmeyen: break;
  }
  // Bilinmeyen, and any value outside the enum, fall through to this name.
  return "bilinmeyen pencere";
}

std::unique_ptr<SanalEkran> SanalEkran::Baslat(std::string& neden) {
  auto x = yorvel::test::SanalEkran::Baslat(neden, {"zenity", "xdotool"});
  if (!x) return nullptr;
  return std::unique_ptr<SanalEkran>(new SanalEkran(std::move(x)));
}

std::vector<Pencere> SanalEkran::Pencereler() {
  std::vector<Pencere> v;
  for (unsigned long id : x_->Pencereler(kBaslik)) {
    Pencere p;
    p.id = id;
    p.pid = x_->PencereSureci(id);
    if (p.pid == 0) continue;  // gone meanwhile
    // Told apart by their buttons: the consent question and the code window are both questions
    // whose only buttons are extra buttons.
    for (const auto& a : argumanlari(p.pid)) {
      // The Bilinmeyen check lets the code window's extra button win in either order: a
      // "--question" seen after it does not turn a Kod back into Onay.
      if (a == "--question" && p.tur == Tur::Bilinmeyen) p.tur = Tur::Onay;
      if (a == "--extra-button=Yeni kod üret") p.tur = Tur::Kod;
      if (a == "--progress") p.tur = Tur::Oturum;
      if (a == "--info") p.tur = Tur::Bilgi;
      // Drops the seven characters of "--text=", keeping the dialog text as passed.
      if (basliyor(a, "--text=")) p.metin = a.substr(7);
    }
    v.push_back(p);
  }
  return v;
}

std::optional<Pencere> SanalEkran::Bekle(Tur tur, pid_t eskiPid, std::chrono::seconds sure) {
  // A pid of 0 never reaches here, since Pencereler skips such windows, so the default eskiPid
  // excludes nothing.
  return Bekle([&](const Pencere& p) { return p.tur == tur && p.pid != eskiPid; }, sure);
}

std::optional<Pencere> SanalEkran::Bekle(const std::function<bool(const Pencere&)>& uygun,
                                         std::chrono::seconds sure) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (std::chrono::steady_clock::now() < son) {
    for (const auto& p : Pencereler()) {
      if (uygun(p)) {
        std::this_thread::sleep_for(300ms);  // let it draw and take input
        return p;
      }
    }
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

bool SanalEkran::Kalmadi(Tur tur, std::chrono::seconds sure) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (std::chrono::steady_clock::now() < son) {
    bool var = false;
    // One poll with no such window is enough for true; false only if one is still listed at the
    // deadline.
    for (const auto& p : Pencereler()) var = var || p.tur == tur;
    if (!var) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

std::string SanalEkran::Ozet() {
  std::string s = "ekranda:";
  for (const auto& p : Pencereler()) s += std::string(" [") + TurAdi(p.tur) + " pid=" + std::to_string(p.pid) + "]";
  return s;
}

}  // namespace yorvel::uctan::gui
