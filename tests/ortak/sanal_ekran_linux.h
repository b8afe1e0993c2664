// A private X display for the window tests (Linux): an Xvfb server of the test's own (never the
// desktop of the person running the tests), with one connection held open for its life, and the
// hands that find, key, click and close windows on it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ortak/cocuk_surec_linux.h"

namespace yorvel::test {

class SanalEkran {
 public:
  // Starts Xvfb with a screen of `boyut` (width x height x depth) on a display number the server
  // picks free itself; null, with the reason, when Xvfb or one of the programs `araclar` is missing
  // or the server does not come up.
  static std::unique_ptr<SanalEkran> Baslat(std::string& neden, const std::vector<std::string>& araclar = {},
                                            const std::string& boyut = "1024x768x24");
  ~SanalEkran();  // ends the server, and every window on it; DISPLAY as it was before Sec
  SanalEkran(const SanalEkran&) = delete;
  SanalEkran& operator=(const SanalEkran&) = delete;

  // ":<number>"
  const std::string& Ad() const { return ad_; }
  // Points this process's DISPLAY at it (and removes WAYLAND_DISPLAY) for its life.
  void Sec();
  // Runs a program found on PATH with this display; gives its standard output.
  std::string Calistir(const std::vector<std::string>& arg);

  // The visible windows titled `baslik`.
  std::vector<unsigned long> Pencereler(const std::string& baslik);
  // Waits until a window titled `baslik` that is not in `bilinen` shows; 0 when none did.
  unsigned long YeniPencereBekle(const std::string& baslik, const std::vector<unsigned long>& bilinen = {},
                                 std::chrono::seconds sure = std::chrono::seconds(15));
  // Waits until no window titled `baslik` is visible.
  bool PencereKalmadi(const std::string& baslik, std::chrono::seconds sure = std::chrono::seconds(10));
  // The process that shows the window; 0 when the window is gone.
  pid_t PencereSureci(unsigned long pencere);
  // Gives the window the keyboard and types the keys ("Return", "Tab", ...).
  void Tusla(unsigned long pencere, const std::vector<std::string>& tuslar);
  // Clicks button `sira` (from 0, left to right) of the `kac` equal buttons along the bottom of a
  // dialog window, with the mouse; clicks nothing when it finds no buttons there.
  void Tikla(unsigned long pencere, int sira, int kac);
  // Clicks the point `sagdan` pixels left of the window's right edge and `alttan` above its bottom.
  void NoktayaTikla(unsigned long pencere, int sagdan, int alttan);
  // Asks the window to close as its title bar's close button does (WM_DELETE_WINDOW).
  void KapatIstegi(unsigned long pencere);
  // Destroys the window as any other client of the display can (XDestroyWindow).
  void YokEt(unsigned long pencere);
  // Holds every other client still (a server grab): the server serves only this one's connection
  // until Birak, and another client's next request waits for its answer until then.
  void Dondur();
  void Birak();
  // Ends the connection of every other client that holds a resource of the type `tur` (its name in
  // the X-Resource extension, such as "ShmSeg" for an attached shared-memory segment), as another
  // client's XKillClient does; how many there were.
  int TutanlariOldur(const std::string& tur);
  // Kills the X server itself (SIGKILL), as a crash of the display would; every client loses its
  // connection.
  void SunucuyuOldur();
  // Kills (SIGKILL) the process that shows the window.
  void SureciOldur(unsigned long pencere);
  // Saves the whole screen as <dir>/<ad>.png (dir: $YORVEL_GUI_GORUNTU, else `varsayilan`); the
  // path, or empty when there is no directory or imagemagick's import is missing.
  std::string Goruntu(const std::string& ad, const std::string& varsayilan = "");

 private:
  SanalEkran() = default;

  std::unique_ptr<Cocuk> sunucu_;
  std::string ad_;
  void* baglanti_ = nullptr;  // Display*, held open for the life of the server
  bool secildi_ = false;
  std::optional<std::string> eskiEkran_, eskiWayland_;
};

// Saves the whole screen of display `ekran` as SanalEkran::Goruntu does.
std::string EkranGoruntusu(const std::string& ekran, const std::string& ad, const std::string& varsayilan);

// Whether `program` is found on PATH.
bool ProgramVar(const std::string& program);

}  // namespace yorvel::test
