/*
 * Runs window tests against a private Xvfb display. Baslat finds an unused display number, starts
 * the server through the local process runner, and returns only once an Xlib connection to it
 * succeeds; it then points DISPLAY there. Most other methods drive windows on that display by
 * running xdotool and reading its printed output through calistir. Tikla reads pixels over the
 * held connection, and KapatIstegi opens a short-lived connection of its own. The held connection
 * and the server process last until the object is destroyed, and the connection is closed first.
 */
#include "gui_ortam.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <thread>

namespace yorvel::ui::test {

using namespace std::chrono_literals;

std::unique_ptr<SanalEkran> SanalEkran::Baslat(std::string& neden) {
  std::unique_ptr<SanalEkran> e(new SanalEkran());
  // All three tools are checked before any server starts, so a missing one fails at once with its
  // name in `neden`.
  for (const char* arac : {"Xvfb", "zenity", "xdotool"}) {
    if (!e->calistirici_->ProgramVar(arac)) {
      neden = std::string(arac) + " bulunamadı";
      return nullptr;
    }
  }
  // Tries display numbers 170 to 229; a number whose lock file already exists is taken to be in
  // use and skipped.
  for (int no = 170; no < 230; ++no) {
    std::string kilit = "/tmp/.X" + std::to_string(no) + "-lock";
    if (::access(kilit.c_str(), F_OK) == 0) continue;
    e->ekran_ = ":" + std::to_string(no);
    platform::SurecIstegi i;
    i.argumanlar = {"Xvfb", e->ekran_, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                    "-noreset"};  // no reset (and refused connections) when the last client goes
    auto s = e->calistirici_->Baslat(i);
    // A failure to start the process ends the whole search instead of moving on to the next
    // number.
    if (!s) {
      neden = s.hata().Metin();
      return nullptr;
    }
    e->sunucu_ = std::move(*s);
    // Polls every 50 ms for up to 10 s; the first successful XOpenDisplay shows the server accepts
    // clients.
    auto son = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < son) {
      if (Display* d = XOpenDisplay(e->ekran_.c_str())) {
        e->baglanti_ = d;  // held open as well, for servers that reset anyway
        ::setenv("DISPLAY", e->ekran_.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        return e;
      }
      std::this_thread::sleep_for(50ms);
    }
    e->sunucu_.reset();  // another test run took the number meanwhile: try the next
  }
  neden = "Xvfb başlamadı";
  return nullptr;
}

SanalEkran::~SanalEkran() {
  if (baglanti_ != nullptr) XCloseDisplay(static_cast<Display*>(baglanti_));
  sunucu_.reset();
}

// Runs a command with its output captured and waits up to 10 s for it; returns an empty string
// when the command cannot be started, which callers read as no output.
std::string SanalEkran::calistir(std::vector<std::string> argumanlar) {
  platform::SurecIstegi i;
  i.argumanlar = std::move(argumanlar);
  i.ciktiOku = true;
  auto s = calistirici_->Baslat(i);
  if (!s) return {};
  auto [b, iptal] = Baglam::Sureli(Baglam::Arka(), 10s);
  return (*s)->Bekle(b).cikti;
}

std::vector<unsigned long> SanalEkran::Pencereler(const std::string& baslik) {
  // The title is anchored with ^ and $ so only exact titles match, not titles that merely contain
  // it.
  std::istringstream satirlar(
      calistir({"xdotool", "search", "--onlyvisible", "--name", "^" + baslik + "$"}));
  std::vector<unsigned long> v;
  // xdotool prints one decimal window id per line; blank lines are skipped.
  for (std::string s; std::getline(satirlar, s);)
    if (!s.empty()) v.push_back(std::stoul(s));
  return v;
}

unsigned long SanalEkran::YeniPencereBekle(const std::string& baslik,
                                           const std::vector<unsigned long>& bilinen,
                                           std::chrono::seconds sure) {
  auto son = std::chrono::steady_clock::now() + sure;
  while (std::chrono::steady_clock::now() < son) {
    for (auto p : Pencereler(baslik)) {
      bool eski = false;
      // A window counts as new only if its id is absent from `bilinen`, so callers pass the ids
      // seen before their action to ignore windows already open.
      for (auto b : bilinen) eski = eski || b == p;
      if (!eski) {
        std::this_thread::sleep_for(300ms);  // let it draw and take input
        return p;
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  // On timeout a screenshot named bulunamadi is saved, when enabled, before 0 is returned.
  Goruntu("bulunamadi");
  return 0;
}

bool SanalEkran::PencereKalmadi(const std::string& baslik, std::chrono::seconds sure) {
  auto son = std::chrono::steady_clock::now() + sure;
  while (std::chrono::steady_clock::now() < son) {
    // Returns true as soon as one poll finds no match; false only after the full wait.
    if (Pencereler(baslik).empty()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

void SanalEkran::Tusla(unsigned long pencere, const std::vector<std::string>& tuslar) {
  // --sync waits until the window has focus before the keys are sent, and --delay 100 spaces the
  // keys 100 ms apart.
  std::vector<std::string> a = {"xdotool", "windowfocus", "--sync", std::to_string(pencere), "key",
                                "--delay", "100"};
  a.insert(a.end(), tuslar.begin(), tuslar.end());
  calistir(a);
}

void SanalEkran::Tikla(unsigned long pencere, int sira, int kac) {
  auto* d = static_cast<Display*>(baglanti_);
  XWindowAttributes o{};
  // Gives up without clicking when kac is not positive, the window attributes cannot be read, or
  // the window is too small (under 4 px wide or 30 px tall) to hold the scanned row.
  if (kac <= 0 || XGetWindowAttributes(d, pencere, &o) == 0 || o.width < 4 || o.height < 30) return;
  // The buttons sit in a row along the bottom edge of a GTK dialog, about 24 px above it to their
  // middle, and nothing else is drawn at that height: the first and the last pixel of that line
  // that differ from the dialog's background are the outer edges of the first and the last button,
  // and the buttons between share the width equally.
  const int y = o.height - 24;
  XImage* satir = XGetImage(d, pencere, 0, y, static_cast<unsigned>(o.width), 1, AllPlanes, ZPixmap);
  if (satir == nullptr) return;
  // A pixel differs from the background, taken as the row's leftmost pixel, when any of its three
  // low 8-bit channels is more than 8 away.
  auto farkli = [&](int x) {
    unsigned long a = XGetPixel(satir, x, 0), b = XGetPixel(satir, 0, 0);
    for (int kaydir = 0; kaydir < 24; kaydir += 8) {
      long fark = static_cast<long>((a >> kaydir) & 0xff) - static_cast<long>((b >> kaydir) & 0xff);
      if (fark > 8 || fark < -8) return true;
    }
    return false;
  };
  // The scan starts one pixel in from each side, so the pixel at x=0 stays the reference.
  int sol = 1, sag = o.width - 1;
  while (sol < sag && !farkli(sol)) ++sol;
  while (sag > sol && !farkli(sag)) --sag;
  XDestroyImage(satir);
  if (sag - sol < 10 * kac) return;  // no buttons found: click nothing
  // Aims at the middle of slot sira out of kac equal slots: with sol=100, sag=300 and kac=2,
  // sira=0 gives 100+200*1/4=150 and sira=1 gives 100+200*3/4=250.
  const int x = sol + (sag - sol) * (2 * sira + 1) / (2 * kac);
  calistir({"xdotool", "mousemove", "--window", std::to_string(pencere), "--sync", std::to_string(x),
            std::to_string(y), "click", "1"});
}

void SanalEkran::YokEt(unsigned long pencere) { calistir({"xdotool", "windowclose", std::to_string(pencere)}); }

void SanalEkran::SureciOldur(unsigned long pencere) {
  // The pid comes back followed by a newline, where stol stops; empty output kills nothing.
  const std::string pid = calistir({"xdotool", "getwindowpid", std::to_string(pencere)});
  if (!pid.empty()) ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
}

// Sends the same ClientMessage a window manager sends for a close click; the window's own client
// decides whether to close.
void SanalEkran::KapatIstegi(unsigned long pencere) {
  Display* d = XOpenDisplay(ekran_.c_str());
  if (d == nullptr) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = pencere;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, pencere, False, NoEventMask, &e);
  // Pushes the queued event to the server before this connection is dropped.
  XFlush(d);
  XCloseDisplay(d);
}

void SanalEkran::Goruntu(const std::string& ad) {
  const char* dizin = ::getenv("YORVEL_GUI_GORUNTU");
  // Screenshots are off unless YORVEL_GUI_GORUNTU is set and non-empty; the directory is not
  // created here.
  if (dizin == nullptr || *dizin == '\0') return;
  // Uses ImageMagick's import to capture the root window of this display.
  calistir({"import", "-display", ekran_, "-window", "root", std::string(dizin) + "/" + ad + ".png"});
}

}  // namespace yorvel::ui::test
