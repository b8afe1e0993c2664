// Owners of Windows handles: each closes its handle once, on every path out of its scope.
#pragma once

#include <windows.h>

#include <utility>

namespace yorvel::platform {

// Politika: the handle type `Tur`, its empty value `Bos()` and `Kapat(h)`.
template <class Politika>
class WinTutamak {
 public:
  using Tur = typename Politika::Tur;

  WinTutamak() = default;
  explicit WinTutamak(Tur t) : t_(t) {}
  WinTutamak(const WinTutamak&) = delete;
  WinTutamak& operator=(const WinTutamak&) = delete;
  WinTutamak(WinTutamak&& o) noexcept : t_(std::exchange(o.t_, Politika::Bos())) {}
  WinTutamak& operator=(WinTutamak&& o) noexcept {
    if (this != &o) {
      Sifirla();
      t_ = std::exchange(o.t_, Politika::Bos());
    }
    return *this;
  }
  ~WinTutamak() { Sifirla(); }

  Tur Al() const { return t_; }
  // For calls that fill in a handle: the old one is closed first.
  Tur* Adres() {
    Sifirla();
    return &t_;
  }
  Tur Birak() { return std::exchange(t_, Politika::Bos()); }
  void Sifirla() {
    if (*this) Politika::Kapat(t_);
    t_ = Politika::Bos();
  }
  explicit operator bool() const { return t_ != Politika::Bos() && t_ != nullptr; }

 private:
  Tur t_ = Politika::Bos();
};

struct CekirdekNesnesi {
  using Tur = HANDLE;
  static HANDLE Bos() { return nullptr; }
  static void Kapat(HANDLE h) { CloseHandle(h); }
};
struct DosyaNesnesi {
  using Tur = HANDLE;
  static HANDLE Bos() { return INVALID_HANDLE_VALUE; }
  static void Kapat(HANDLE h) { CloseHandle(h); }
};
struct KayitNesnesi {
  using Tur = HKEY;
  static HKEY Bos() { return nullptr; }
  static void Kapat(HKEY h) { RegCloseKey(h); }
};
struct ModulNesnesi {
  using Tur = HMODULE;
  static HMODULE Bos() { return nullptr; }
  static void Kapat(HMODULE h) { FreeLibrary(h); }
};

// A kernel object (event, mutex, process, thread, job); null when empty.
using Tutamak = WinTutamak<CekirdekNesnesi>;
// A file opened with CreateFileW, whose empty value is INVALID_HANDLE_VALUE.
using DosyaTutamak = WinTutamak<DosyaNesnesi>;
using AnahtarTutamak = WinTutamak<KayitNesnesi>;
using ModulTutamak = WinTutamak<ModulNesnesi>;

}  // namespace yorvel::platform
