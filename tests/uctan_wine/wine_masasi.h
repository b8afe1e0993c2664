// The Windows desktop of the whole-road tests: Wine on the display of the run, the yorvel.exe of a
// Windows build started under it with a data folder of the test's own, and pencere_eli.exe, which
// reads the agent's windows (their kind, text and buttons) and presses their buttons.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ortak/cocuk_surec_linux.h"
#include "ortak/gecici_dizin.h"
#include "uctan_gui/ekran.h"

namespace yorvel::uctan::wine {

using namespace std::chrono_literals;
using gui::Tur;
using yorvel::test::Cocuk;
using yorvel::test::OrtamDegisikligi;

// Control identifiers of the buttons: the message boxes' two buttons, the session window's "Kes".
constexpr int kEvetDugmesi = 6;   // "Kabul et"; "Kapat" in the code window
constexpr int kHayirDugmesi = 7;  // "Reddet"; "Yeni kod üret" in the code window
constexpr int kKesDugmesi = 2;

struct Dugme {
  int id = 0;
  bool etkin = false;
  std::string metin;
};

struct WinePencere {
  std::string id;  // the window handle, in decimal
  Tur tur = Tur::Bilinmeyen;
  std::string metin;  // the box's message, or the session window's status line
  std::vector<Dugme> dugmeler;
  // The caption of button `id`; empty when it has none.
  std::string Dugmesi(int id) const;
};

class WineMasasi {
 public:
  // Null (with the reason) when there is no display, no Wine, or the Windows build folder (the
  // variable YORVEL_WINDOWS_INSA of the environment, else of the build) lacks yorvel.exe or
  // pencere_eli.exe.
  static std::unique_ptr<WineMasasi> Hazirla(std::string& neden);
  ~WineMasasi();  // takes back the certificate authorities it made trusted

  // Makes the certificate authority in `pem` (a path) trusted in the Wine prefix until the end of
  // the run; the reason when it could not.
  std::optional<std::string> KokEkle(const std::string& pem);
  // yorvel.exe with `arg`, its data folder (LOCALAPPDATA) being the Linux folder `yerel`.
  std::unique_ptr<Cocuk> Ajan(const std::string& yerel, const std::vector<std::string>& arg) const;

  std::vector<WinePencere> Pencereler();
  // Waits for a window of kind `tur` other than the window `haric`.
  std::optional<WinePencere> Bekle(Tur tur, const std::string& haric = "0",
                                   std::chrono::seconds sure = std::chrono::seconds(60));
  // Waits until no window of kind `tur` is left.
  bool Kalmadi(Tur tur, std::chrono::seconds sure = std::chrono::seconds(30));
  // Waits until window `p` no longer exists (closed and destroyed).
  bool Gitti(const WinePencere& p, std::chrono::seconds sure = std::chrono::seconds(30));
  // Presses the window's button `dugme` (BM_CLICK), as a click does.
  bool Tikla(const WinePencere& p, int dugme);
  // Ends the logon session of the prefix as a log-off does (wineboot --end-session); its exit code.
  int OturumuBitir() const;
  // Asks the program that shows window `p` to close as `taskkill /pid` without /F does (WM_CLOSE
  // to its top-level windows); taskkill's exit code, or -1 when the program was not found.
  int KapatIste(const WinePencere& p) const;
  // Saves the screen as <dir>/<ad>.png when YORVEL_GUI_GORUNTU names a directory.
  void Goruntu(const std::string& ad) const;
  // What is on screen, for failure messages.
  std::string Ozet();

 private:
  WineMasasi() = default;
  // pencere_eli.exe with `arg`: its output; `kod` gets its exit code.
  std::string el(const std::vector<std::string>& arg, int* kod = nullptr,
                 std::chrono::seconds sure = std::chrono::seconds(60)) const;
  int arac(const std::string& islem, const std::string& pem) const;

  std::string wine_, yorvel_, el_, arac_;
  // Copies of the trusted authorities, which outlive the relays whose folders held them.
  yorvel::test::GeciciDizin kokKopyalari_{"yorvel-wine-kok"};
  std::vector<std::string> kokler_;
};

// The path under which Wine programs see the Linux path `yol` (drive Z:).
std::string WindowsYolu(const std::string& yol);

}  // namespace yorvel::uctan::wine
