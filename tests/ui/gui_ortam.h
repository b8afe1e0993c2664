// A private X display for the window tests: an Xvfb server of the test's own (never the desktop of
// the person running the tests), and the hands that find, key and close windows on it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/surec.h"

namespace yorvel::ui::test {

class SanalEkran {
 public:
  // Starts Xvfb on a free display and points DISPLAY at it; null (with the reason) when the
  // tools are missing or the server does not come up.
  static std::unique_ptr<SanalEkran> Baslat(std::string& neden);
  ~SanalEkran();

  // The visible windows titled `baslik`.
  std::vector<unsigned long> Pencereler(const std::string& baslik);
  // Waits until a window titled `baslik` that is not in `bilinen` shows; 0 when none did.
  unsigned long YeniPencereBekle(const std::string& baslik, const std::vector<unsigned long>& bilinen = {},
                                 std::chrono::seconds sure = std::chrono::seconds(15));
  // Waits until no window titled `baslik` is visible.
  bool PencereKalmadi(const std::string& baslik, std::chrono::seconds sure = std::chrono::seconds(10));
  // Gives the window the keyboard and types the keys ("Return", "Tab", ...).
  void Tusla(unsigned long pencere, const std::vector<std::string>& tuslar);
  // Clicks button `sira` (from 0, left to right) of the `kac` equal buttons along the bottom of a
  // dialog window, with the mouse; clicks nothing when it finds no buttons there.
  void Tikla(unsigned long pencere, int sira, int kac);
  // Asks the window to close as its title bar's close button does (WM_DELETE_WINDOW).
  void KapatIstegi(unsigned long pencere);
  // Destroys the window as any other client of the display can (XDestroyWindow).
  void YokEt(unsigned long pencere);
  // Kills (SIGKILL) the process that shows the window.
  void SureciOldur(unsigned long pencere);
  // Saves the whole screen as <dir>/<ad>.png when YORVEL_GUI_GORUNTU names a directory.
  void Goruntu(const std::string& ad);

 private:
  SanalEkran() = default;
  std::string calistir(std::vector<std::string> argumanlar);

  std::shared_ptr<platform::SurecCalistirici> calistirici_ = platform::YerelSurecCalistirici();
  std::unique_ptr<platform::Surec> sunucu_;
  std::string ekran_;
  void* baglanti_ = nullptr;  // Display*, kept open for the life of the server
};

}  // namespace yorvel::ui::test
