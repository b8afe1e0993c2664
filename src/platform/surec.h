// Child processes (the dialogs, the package manager): start a program from an argument list (never
// through a shell), wait for it together with a context, kill it and everything it started when
// the context ends (its process group on Linux, its job object on Windows), read what it printed
// and feed it lines. The caller decides; this layer only runs the program.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::platform {

struct SurecIstegi {
  // argumanlar[0] is looked up on the search path unless it holds a path separator.
  std::vector<std::string> argumanlar;
  // The child's environment: this process's, without the names in `ortamSil` or starting with one
  // of `ortamOnekSil`, and with `ortamAyarla` set on top.
  std::vector<std::string> ortamSil;
  std::vector<std::string> ortamOnekSil;
  std::vector<std::pair<std::string, std::string>> ortamAyarla;
  bool ciktiOku = false;  // capture standard output (else it goes nowhere)
  // With ciktiOku: standard error goes into the same buffer as standard output (else nowhere).
  bool hataCiktisiDa = false;
  // With ciktiOku: keep the last kEnCokCikti bytes of a longer output instead of the first.
  bool ciktiSonu = false;
  // Windows: the process gets CREATE_NO_WINDOW and a hidden first window. No effect on Linux.
  bool pencereGizli = false;
  bool girdiYaz = false;  // keep a line to standard input open for Surec::Yaz (else empty input)
};

struct SurecSonucu {
  bool baglamBitti = false;  // the context ended first and the child was killed
  int cikisKodu = -1;        // its exit code when it exited by itself (Windows: all 32 bits)
  int sinyal = 0;            // the signal that ended it, if one did
  std::string cikti;         // the captured output (at most kEnCokCikti bytes)
  Hata hata;                 // waiting for it failed
};

inline constexpr std::size_t kEnCokCikti = 64 * 1024;

// One running child. Destroying it kills a child that still runs and reaps it.
class Surec {
 public:
  virtual ~Surec() = default;
  // Waits until the child ends, or until `baglam` ends: then its process group is asked to end,
  // killed if it does not, and reaped. Later calls return the same result. One caller at a time.
  virtual SurecSonucu Bekle(const BaglamPtr& baglam) = 0;
  // Writes to the child's input without waiting for it: the whole text or nothing. An error when
  // the child no longer reads, its input is full, or the text is longer than one atomic write.
  virtual Hata Yaz(std::string_view veri) = 0;
};

class SurecCalistirici {
 public:
  virtual ~SurecCalistirici() = default;
  virtual Beklenen<std::unique_ptr<Surec>> Baslat(const SurecIstegi& istek) = 0;
  // Whether a program of this name is found on the search path.
  virtual bool ProgramVar(std::string_view ad) = 0;
  // A variable of this process's environment; empty when unset.
  virtual std::string Ortam(std::string_view ad) = 0;
};

// The runner of this platform.
std::shared_ptr<SurecCalistirici> YerelSurecCalistirici();

}  // namespace yorvel::platform
