/*
 * Runs a private Xvfb server as a child process and drives windows on it, partly through one Xlib
 * connection held open (server grabs, X-Resource queries, client messages, pixel reads) and partly
 * through xdotool and ImageMagick's import run as children with DISPLAY pointed at the server.
 * Only Baslat makes an instance, and it hands one back only once that connection is open. The
 * destructor closes the connection before stopping the server, and restores DISPLAY and
 * WAYLAND_DISPLAY only if Sec saved them first.
 */
#include "ortak/sanal_ekran_linux.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

namespace yorvel::test {

using namespace std::chrono_literals;

namespace {

// rfind starting at position 0 can only match at the very start, so this is a prefix test.
bool basliyor(const std::string& s, const std::string& on) { return s.rfind(on, 0) == 0; }

std::optional<std::string> ortamDegeri(const char* ad) {
  const char* d = ::getenv(ad);
  if (d == nullptr) return std::nullopt;
  return std::string(d);
}

// A variable that was unset before is unset again rather than set to an empty value.
void ortamGeriKoy(const char* ad, const std::optional<std::string>& deger) {
  if (deger) {
    ::setenv(ad, deger->c_str(), 1);
  } else {
    ::unsetenv(ad);
  }
}

}  // namespace

bool ProgramVar(const std::string& program) {
  const char* yol = ::getenv("PATH");
  // With PATH unset the search falls back to /usr/bin:/bin; an empty entry is skipped.
  std::istringstream dizinler(yol != nullptr ? yol : "/usr/bin:/bin");
  for (std::string d; std::getline(dizinler, d, ':');) {
    if (!d.empty() && ::access((d + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::unique_ptr<SanalEkran> SanalEkran::Baslat(std::string& neden, const std::vector<std::string>& araclar,
                                               const std::string& boyut) {
  // Xvfb is checked along with the requested tools, so the reason names the first missing program.
  std::vector<std::string> gerekenler = {"Xvfb"};
  gerekenler.insert(gerekenler.end(), araclar.begin(), araclar.end());
  for (const auto& arac : gerekenler) {
    if (!ProgramVar(arac)) {
      neden = arac + " bulunamadı";
      return nullptr;
    }
  }
  std::unique_ptr<SanalEkran> e(new SanalEkran());
  // -displayfd: the server takes the first free number itself and writes it once it accepts
  // connections (no race with other runs for a number). -noreset: it keeps going (and accepting)
  // when its last client leaves. -br: a black root window.
  e->sunucu_ = std::make_unique<Cocuk>(
      std::vector<std::string>{"/usr/bin/env", "Xvfb", "-displayfd", "1", "-screen", "0", boyut, "-nolisten", "tcp",
                               "-noreset", "-br"},
      OrtamDegisikligi{});
  // A loaded machine may need seconds.
  if (!e->sunucu_->BekleMetin("\n", Akis::Cikti, 30s)) {
    // Returning here destroys e, and its destructor stops the server that did start.
    neden = "Xvfb başlamadı: " + e->sunucu_->HataCiktisi();
    return nullptr;
  }
  const std::string cikti = e->sunucu_->Cikti();
  // The server writes only its display number on its output, so "99\n" becomes ":99".
  e->ad_ = ":" + cikti.substr(0, cikti.find('\n'));
  // Even after the number is written, connecting is retried every 50 ms for up to 10 s.
  const auto son = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < son) {
    if (Display* d = XOpenDisplay(e->ad_.c_str())) {
      e->baglanti_ = d;
      return e;
    }
    std::this_thread::sleep_for(50ms);
  }
  neden = "Xvfb'ye bağlanılamadı (" + e->ad_ + ")";
  return nullptr;
}

SanalEkran::~SanalEkran() {
  // The connection is closed before the server is signalled.
  if (baglanti_ != nullptr) XCloseDisplay(static_cast<Display*>(baglanti_));
  if (sunucu_) {
    sunucu_->SinyalGonder(SIGTERM);
    sunucu_->Bitir(10s);
  }
  if (secildi_) {
    ortamGeriKoy("DISPLAY", eskiEkran_);
    ortamGeriKoy("WAYLAND_DISPLAY", eskiWayland_);
  }
}

void SanalEkran::Dondur() {
  auto* d = static_cast<Display*>(baglanti_);
  // XSync makes the grab take effect before Dondur returns, so the test's next step already runs
  // with other clients held.
  XGrabServer(d);
  XSync(d, False);
}

void SanalEkran::Birak() {
  auto* d = static_cast<Display*>(baglanti_);
  XUngrabServer(d);
  XSync(d, False);
}

int SanalEkran::TutanlariOldur(const std::string& tur) {
  auto* d = static_cast<Display*>(baglanti_);
  // The server names the resource types by atoms that it makes when it first answers with them.
  const Atom aranan = XInternAtom(d, tur.c_str(), False);
  int olay = 0, hata = 0;
  if (!XResQueryExtension(d, &olay, &hata)) return 0;
  int n = 0;
  XResClient* istemciler = nullptr;
  if (!XResQueryClients(d, &n, &istemciler)) return 0;
  // An ID from this connection's own range, masked by a client's resource_mask, equals that
  // client's base only for this connection, so the loop never kills itself.
  const XID kendi = XAllocID(d);
  int oldurulen = 0;
  for (int i = 0; i < n; ++i) {
    const XResClient& c = istemciler[i];
    if ((kendi & ~c.resource_mask) == c.resource_base) continue;
    int turSayisi = 0;
    XResType* turler = nullptr;
    if (!XResQueryClientResources(d, c.resource_base, &turSayisi, &turler)) continue;
    bool tutuyor = false;
    // A client counts only if it has at least one resource of the type, not merely an entry with a
    // zero count.
    for (int t = 0; t < turSayisi; ++t) tutuyor = tutuyor || (turler[t].resource_type == aranan && turler[t].count > 0);
    XFree(turler);
    if (tutuyor) {  // the resource base names the client
      XKillClient(d, c.resource_base);
      ++oldurulen;
    }
  }
  XFree(istemciler);
  // XSync waits until the server has handled the kills, so the clients are gone when the count
  // returns.
  XSync(d, False);
  return oldurulen;
}

void SanalEkran::SunucuyuOldur() {
  if (!sunucu_) return;
  // Our own connection goes first: Xlib would end this process on its broken connection.
  if (baglanti_ != nullptr) XCloseDisplay(static_cast<Display*>(baglanti_));
  // Cleared so the destructor does not close the connection a second time.
  baglanti_ = nullptr;
  sunucu_->SinyalGonder(SIGKILL);
  sunucu_->Bitir(10s);
  // With the child reset, a second call returns at once and the destructor sends no signal.
  sunucu_.reset();
}

void SanalEkran::Sec() {
  // Only the first call saves the originals; later calls keep them and just set the variables
  // again.
  if (!secildi_) {
    eskiEkran_ = ortamDegeri("DISPLAY");
    eskiWayland_ = ortamDegeri("WAYLAND_DISPLAY");
    secildi_ = true;
  }
  ::setenv("DISPLAY", ad_.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
}

std::string SanalEkran::Calistir(const std::vector<std::string>& arg) {
  std::vector<std::string> a = {"/usr/bin/env"};
  a.insert(a.end(), arg.begin(), arg.end());
  // The display is set only in the child's environment; this process's variables stay as they are.
  Cocuk s(a, OrtamDegisikligi{{"DISPLAY", ad_}, {"WAYLAND_DISPLAY", std::nullopt}});
  s.Bitir(20s);
  return s.Cikti();
}

std::vector<unsigned long> SanalEkran::Pencereler(const std::string& baslik) {
  // The name is anchored with ^ and $ so only exact titles match; xdotool prints one window ID per
  // line.
  std::istringstream satirlar(Calistir({"xdotool", "search", "--onlyvisible", "--name", "^" + baslik + "$"}));
  std::vector<unsigned long> v;
  for (std::string s; std::getline(satirlar, s);) {
    if (!s.empty()) v.push_back(std::stoul(s));
  }
  return v;
}

unsigned long SanalEkran::YeniPencereBekle(const std::string& baslik, const std::vector<unsigned long>& bilinen,
                                           std::chrono::seconds sure) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (std::chrono::steady_clock::now() < son) {
    for (auto p : Pencereler(baslik)) {
      bool eski = false;
      // A window is new only if none of the IDs in bilinen equals it.
      for (auto b : bilinen) eski = eski || b == p;
      if (!eski) {
        std::this_thread::sleep_for(300ms);  // let it draw and take input
        return p;
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  // On timeout a screenshot named bulunamadi is saved, if a screenshot folder is configured.
  Goruntu("bulunamadi");
  return 0;
}

bool SanalEkran::PencereKalmadi(const std::string& baslik, std::chrono::seconds sure) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (std::chrono::steady_clock::now() < son) {
    if (Pencereler(baslik).empty()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

pid_t SanalEkran::PencereSureci(unsigned long pencere) {
  const std::string pid = Calistir({"xdotool", "getwindowpid", std::to_string(pencere)});
  // Empty output, when the window is gone, gives 0.
  return pid.empty() ? 0 : static_cast<pid_t>(std::stol(pid));
}

void SanalEkran::Tusla(unsigned long pencere, const std::vector<std::string>& tuslar) {
  std::vector<std::string> a = {"xdotool", "windowfocus", "--sync", std::to_string(pencere), "key",
                                "--delay", "100"};
  a.insert(a.end(), tuslar.begin(), tuslar.end());
  Calistir(a);
}

void SanalEkran::Tikla(unsigned long pencere, int sira, int kac) {
  auto* d = static_cast<Display*>(baglanti_);
  XWindowAttributes o{};
  // The size checks keep the row at height minus 24 inside the window.
  if (kac <= 0 || XGetWindowAttributes(d, pencere, &o) == 0 || o.width < 4 || o.height < 30) return;
  // The buttons sit in a row along the bottom edge of a GTK dialog, about 24 px above it to their
  // middle, and nothing else is drawn at that height: the first and the last pixel of that line
  // that differ from the dialog's background are the outer edges of the first and the last button,
  // and the buttons between share the width equally.
  const int y = o.height - 24;
  XImage* satir = XGetImage(d, pencere, 0, y, static_cast<unsigned>(o.width), 1, AllPlanes, ZPixmap);
  if (satir == nullptr) return;
  auto farkli = [&](int x) {
    // The first pixel of the row is taken as the background; only the low 24 bits are compared, as
    // three 8-bit channels, and a channel differing by more than 8 counts.
    unsigned long a = XGetPixel(satir, x, 0), b = XGetPixel(satir, 0, 0);
    for (int kaydir = 0; kaydir < 24; kaydir += 8) {
      long fark = static_cast<long>((a >> kaydir) & 0xff) - static_cast<long>((b >> kaydir) & 0xff);
      if (fark > 8 || fark < -8) return true;
    }
    return false;
  };
  int sol = 1, sag = o.width - 1;
  while (sol < sag && !farkli(sol)) ++sol;
  while (sag > sol && !farkli(sag)) --sag;
  XDestroyImage(satir);
  // At least 10 px per button are needed.
  if (sag - sol < 10 * kac) return;  // no buttons found: click nothing
  // Aims at the middle of button sira: with sol 100, sag 400, kac 2 and sira 1, x = 100 + 300 * 3
  // / 4 = 325.
  const int x = sol + (sag - sol) * (2 * sira + 1) / (2 * kac);
  Calistir({"xdotool", "mousemove", "--window", std::to_string(pencere), "--sync", std::to_string(x),
            std::to_string(y), "click", "1"});
}

void SanalEkran::NoktayaTikla(unsigned long pencere, int sagdan, int alttan) {
  std::istringstream satirlar(Calistir({"xdotool", "getwindowgeometry", "--shell", std::to_string(pencere)}));
  int genislik = 0, yukseklik = 0;
  for (std::string s; std::getline(satirlar, s);) {
    // The --shell output has lines such as WIDTH=640; the value starts after the six or seven
    // characters of the prefix.
    if (basliyor(s, "WIDTH=")) genislik = std::stoi(s.substr(6));
    if (basliyor(s, "HEIGHT=")) yukseklik = std::stoi(s.substr(7));
  }
  Calistir({"xdotool", "mousemove", "--sync", "--window", std::to_string(pencere), std::to_string(genislik - sagdan),
            std::to_string(yukseklik - alttan), "click", "1"});
}

void SanalEkran::KapatIstegi(unsigned long pencere) {
  auto* d = static_cast<Display*>(baglanti_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = pencere;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  // The message sent is WM_PROTOCOLS carrying WM_DELETE_WINDOW, so the window itself decides how
  // to close, unlike YokEt.
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, pencere, False, NoEventMask, &e);
  // XFlush sends the event without waiting for the server to answer.
  XFlush(d);
}

void SanalEkran::YokEt(unsigned long pencere) { Calistir({"xdotool", "windowclose", std::to_string(pencere)}); }

void SanalEkran::SureciOldur(unsigned long pencere) {
  // A pid of 0 is skipped, since kill with 0 would signal this process's own group.
  if (const pid_t pid = PencereSureci(pencere); pid > 0) ::kill(pid, SIGKILL);
}

std::string SanalEkran::Goruntu(const std::string& ad, const std::string& varsayilan) {
  return EkranGoruntusu(ad_, ad, varsayilan);
}

std::string EkranGoruntusu(const std::string& ekran, const std::string& ad, const std::string& varsayilan) {
  const char* d = ::getenv("YORVEL_GUI_GORUNTU");
  // A non-empty YORVEL_GUI_GORUNTU wins over varsayilan.
  const std::string dizin = (d != nullptr && *d != '\0') ? d : varsayilan;
  if (dizin.empty() || !ProgramVar("import")) return {};
  std::error_code ec;
  // The error_code form keeps a failing folder creation from throwing.
  std::filesystem::create_directories(dizin, ec);
  const std::string yol = dizin + "/" + ad + ".png";
  Cocuk s({"/usr/bin/env", "import", "-window", "root", yol}, OrtamDegisikligi{{"DISPLAY", ekran}});
  s.Bitir(20s);
  return yol;
}

}  // namespace yorvel::test
