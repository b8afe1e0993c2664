// The file operations the key store needs, behind an interface so that the shared logic can be
// driven with a faulty file system in tests. The real one is the platform layer's: whole reads,
// replacement through a temporary sibling, removal.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/dosya.h"
#include "platform/dosya_degistir.h"
#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::anahtar::ic {

// The file (or directory) to read or delete does not exist; recognised with Hata::Iceriyor.
const Hata& ErrDosyaYok();

// The key directory belongs to another user or others can write in it; recognised with
// Hata::Iceriyor. Its text names the directory and the reason.
const Hata& ErrDizinGuvensiz();

// Key files are a few hundred bytes; anything far larger is not one of ours.
inline constexpr std::size_t kEnBuyukDosya = 64 * 1024;

// A key file's temporary sibling while it is replaced.
inline constexpr platform::Degistirme kAnahtarDegistirme{.kip = 0600, .geciciSonEk = ".tmp"};

class Dosyalar {
 public:
  virtual ~Dosyalar() = default;
  // Creates the directory and every missing parent, owner-only (0700). An existing directory is fine.
  virtual Hata DizinOlustur(const std::string& yol) = 0;
  // The whole regular file (never through a link); ErrDosyaYok (wrapped) when it does not exist.
  virtual Beklenen<Baytlar> Oku(const std::string& yol) = 0;
  // Replaces the file owner-only with `veri` through kAnahtarDegistirme's temporary, which is gone
  // on every failure; `adim` tells the step a failure stopped at.
  virtual Hata Degistir(const std::string& yol, BaytGorunum veri, platform::DegistirmeAdimi& adim) = 0;
  // Deletes the file; ErrDosyaYok (wrapped) when it does not exist.
  virtual Hata Sil(const std::string& yol) = 0;
};

// The real file system of this platform.
std::shared_ptr<Dosyalar> YerelDosyalar();

// Creates the key directory: the Dosyalar::DizinOlustur of this platform.
Hata ozelDizinOlustur(const std::string& yol);

using platform::YolBirlestir;

}  // namespace yorvel::anahtar::ic
