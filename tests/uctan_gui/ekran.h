// A private X display for the whole-road tests: an Xvfb server of the test's own, the agent's
// dialogs on it recognised by what their zenity process was asked to show, and the hands that
// press their buttons and photograph the screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ortak/sanal_ekran_linux.h"

namespace yorvel::uctan::gui {

using namespace std::chrono_literals;
using yorvel::test::Cocuk;
using yorvel::test::OrtamDegisikligi;

// The kinds of window the agent shows, all titled "Velnor uzak destek".
enum class Tur { Kod, Onay, Oturum, Bilgi, Bilinmeyen };
const char* TurAdi(Tur t);

struct Pencere {
  unsigned long id = 0;
  pid_t pid = 0;          // the zenity process behind it
  Tur tur = Tur::Bilinmeyen;
  std::string metin;      // the text it was opened with
};

class SanalEkran {
 public:
  // Starts Xvfb on a free display; null (with the reason) when Xvfb, zenity or xdotool is missing
  // or the server does not come up.
  static std::unique_ptr<SanalEkran> Baslat(std::string& neden);

  const std::string& Ad() const { return x_->Ad(); }
  // The visible windows titled "Velnor uzak destek".
  std::vector<Pencere> Pencereler();
  // Waits for a visible window of kind `tur` whose process is not `eskiPid`.
  std::optional<Pencere> Bekle(Tur tur, pid_t eskiPid = 0, std::chrono::seconds sure = std::chrono::seconds(30));
  // Waits for a visible window for which `uygun` holds.
  std::optional<Pencere> Bekle(const std::function<bool(const Pencere&)>& uygun,
                               std::chrono::seconds sure = std::chrono::seconds(30));
  // Waits until no window of kind `tur` is visible.
  bool Kalmadi(Tur tur, std::chrono::seconds sure = std::chrono::seconds(30));
  // Gives the window the keyboard and types the keys ("Return", "Tab", ...).
  void Tusla(const Pencere& p, const std::vector<std::string>& tuslar) { x_->Tusla(p.id, tuslar); }
  // Asks the window to close as its title bar's close button does (WM_DELETE_WINDOW).
  void KapatIstegi(const Pencere& p) { x_->KapatIstegi(p.id); }
  // Destroys the window as any other client of the display can (XDestroyWindow).
  void YokEt(const Pencere& p) { x_->YokEt(p.id); }
  // Clicks the point `sagdan` pixels left of the window's right edge and `alttan` above its bottom.
  void Tikla(const Pencere& p, int sagdan, int alttan) { x_->NoktayaTikla(p.id, sagdan, alttan); }
  // Saves the whole screen as <dir>/<ad>.png (dir: $YORVEL_GUI_GORUNTU, else /tmp/yorvel-uctan-gui);
  // the path, or empty when imagemagick's import is missing.
  std::string Goruntu(const std::string& ad) { return x_->Goruntu(ad, "/tmp/yorvel-uctan-gui"); }
  // What is on screen, for failure messages.
  std::string Ozet();

 private:
  explicit SanalEkran(std::unique_ptr<yorvel::test::SanalEkran> x) : x_(std::move(x)) {}

  std::unique_ptr<yorvel::test::SanalEkran> x_;  // ends the server, and with it every window left on it
};

}  // namespace yorvel::uctan::gui
