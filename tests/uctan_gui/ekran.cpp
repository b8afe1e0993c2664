#include "uctan_gui/ekran.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace yorvel::uctan::gui {

namespace {

constexpr const char* kBaslik = "Velnor uzak destek";

// The arguments a process was started with.
std::vector<std::string> argumanlari(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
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
  return "bilinmeyen pencere";
}

bool ProgramVar(const std::string& program) {
  const char* yol = ::getenv("PATH");
  std::istringstream dizinler(yol != nullptr ? yol : "/usr/bin:/bin");
  for (std::string d; std::getline(dizinler, d, ':');) {
    if (!d.empty() && ::access((d + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::unique_ptr<SanalEkran> SanalEkran::Baslat(std::string& neden) {
  for (const char* arac : {"Xvfb", "zenity", "xdotool"}) {
    if (!ProgramVar(arac)) {
      neden = std::string(arac) + " bulunamadı";
      return nullptr;
    }
  }
  std::unique_ptr<SanalEkran> e(new SanalEkran());
  for (int no = 231; no < 300; ++no) {
    if (::access(("/tmp/.X" + std::to_string(no) + "-lock").c_str(), F_OK) == 0) continue;
    e->ad_ = ":" + std::to_string(no);
    // -noreset: the server keeps going (and accepting) when its last client leaves.
    e->sunucu_ = std::make_unique<Cocuk>(
        std::vector<std::string>{"/usr/bin/env", "Xvfb", e->ad_, "-screen", "0", "1024x768x24", "-nolisten",
                                 "tcp", "-noreset"},
        OrtamDegisikligi{});
    const auto son = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < son) {
      if (Display* d = XOpenDisplay(e->ad_.c_str())) {
        e->baglanti_ = d;
        return e;
      }
      std::this_thread::sleep_for(50ms);
    }
    e->sunucu_.reset();  // another run took the number meanwhile: try the next
  }
  neden = "Xvfb başlamadı";
  return nullptr;
}

SanalEkran::~SanalEkran() {
  if (baglanti_ != nullptr) XCloseDisplay(static_cast<Display*>(baglanti_));
  if (sunucu_) {
    sunucu_->SinyalGonder(SIGTERM);
    sunucu_->Bitir(10s);
  }
}

std::string SanalEkran::calistir(const std::vector<std::string>& arg) {
  std::vector<std::string> a = {"/usr/bin/env"};
  a.insert(a.end(), arg.begin(), arg.end());
  Cocuk s(a, OrtamDegisikligi{{"DISPLAY", ad_}, {"WAYLAND_DISPLAY", std::nullopt}});
  s.Bitir(20s);
  return s.Cikti();
}

std::vector<Pencere> SanalEkran::Pencereler() {
  std::istringstream satirlar(
      calistir({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + kBaslik + "$"}));
  std::vector<Pencere> v;
  for (std::string s; std::getline(satirlar, s);) {
    if (s.empty()) continue;
    Pencere p;
    p.id = std::stoul(s);
    const std::string pid = calistir({"xdotool", "getwindowpid", s});
    if (pid.empty()) continue;  // gone meanwhile
    p.pid = static_cast<pid_t>(std::stol(pid));
    // Told apart by their buttons: the consent question and the code window are both questions
    // whose only buttons are extra buttons.
    for (const auto& a : argumanlari(p.pid)) {
      if (a == "--question" && p.tur == Tur::Bilinmeyen) p.tur = Tur::Onay;
      if (a == "--extra-button=Yeni kod üret") p.tur = Tur::Kod;
      if (a == "--progress") p.tur = Tur::Oturum;
      if (a == "--info") p.tur = Tur::Bilgi;
      if (basliyor(a, "--text=")) p.metin = a.substr(7);
    }
    v.push_back(p);
  }
  return v;
}

std::optional<Pencere> SanalEkran::Bekle(Tur tur, pid_t eskiPid, std::chrono::seconds sure) {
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
    for (const auto& p : Pencereler()) var = var || p.tur == tur;
    if (!var) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

void SanalEkran::Tusla(const Pencere& p, const std::vector<std::string>& tuslar) {
  std::vector<std::string> a = {"xdotool", "windowfocus", "--sync", std::to_string(p.id), "key", "--delay", "100"};
  a.insert(a.end(), tuslar.begin(), tuslar.end());
  calistir(a);
}

void SanalEkran::KapatIstegi(const Pencere& p) {
  Display* d = static_cast<Display*>(baglanti_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = p.id;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, p.id, False, NoEventMask, &e);
  XFlush(d);
}

void SanalEkran::YokEt(const Pencere& p) { calistir({"xdotool", "windowclose", std::to_string(p.id)}); }

void SanalEkran::Tikla(const Pencere& p, int sagdan, int alttan) {
  std::istringstream satirlar(calistir({"xdotool", "getwindowgeometry", "--shell", std::to_string(p.id)}));
  int genislik = 0, yukseklik = 0;
  for (std::string s; std::getline(satirlar, s);) {
    if (basliyor(s, "WIDTH=")) genislik = std::stoi(s.substr(6));
    if (basliyor(s, "HEIGHT=")) yukseklik = std::stoi(s.substr(7));
  }
  calistir({"xdotool", "mousemove", "--sync", "--window", std::to_string(p.id), std::to_string(genislik - sagdan),
            std::to_string(yukseklik - alttan), "click", "1"});
}

std::string SanalEkran::Goruntu(const std::string& ad) { return EkranGoruntusu(ad_, ad, "/tmp/yorvel-uctan-gui"); }

std::string EkranGoruntusu(const std::string& ekran, const std::string& ad, const std::string& varsayilan) {
  const char* d = ::getenv("YORVEL_GUI_GORUNTU");
  const std::string dizin = (d != nullptr && *d != '\0') ? d : varsayilan;
  if (dizin.empty() || !ProgramVar("import")) return {};
  std::error_code ec;
  std::filesystem::create_directories(dizin, ec);
  const std::string yol = dizin + "/" + ad + ".png";
  Cocuk s({"/usr/bin/env", "import", "-window", "root", yol}, OrtamDegisikligi{{"DISPLAY", ekran}});
  s.Bitir(20s);
  return yol;
}

std::string SanalEkran::Ozet() {
  std::string s = "ekranda:";
  for (const auto& p : Pencereler()) s += std::string(" [") + TurAdi(p.tur) + " pid=" + std::to_string(p.pid) + "]";
  return s;
}

}  // namespace yorvel::uctan::gui
