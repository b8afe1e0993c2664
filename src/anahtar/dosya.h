// The file operations the key store needs, behind an interface so that the shared logic (write a
// temporary sibling, rename it over the target, clean up on failure) can be driven with a faulty
// file system in tests. The platform files hold the real implementation.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

class Dosyalar {
 public:
  virtual ~Dosyalar() = default;
  // Creates the directory and every missing parent, owner-only (0700). An existing directory is fine.
  virtual Hata DizinOlustur(const std::string& yol) = 0;
  // The whole file; ErrDosyaYok (wrapped) when it does not exist.
  virtual Beklenen<Baytlar> Oku(const std::string& yol) = 0;
  // Creates or replaces the file owner-only (0600), writes all of `veri` and flushes it to the disk.
  virtual Hata Yaz(const std::string& yol, BaytGorunum veri) = 0;
  // Renames `kaynak` onto `hedef`, replacing it, and makes the rename durable.
  virtual Hata Tasi(const std::string& kaynak, const std::string& hedef) = 0;
  // Deletes the file; ErrDosyaYok (wrapped) when it does not exist.
  virtual Hata Sil(const std::string& yol) = 0;
};

// The real file system of this platform.
std::shared_ptr<Dosyalar> YerelDosyalar();

// `dizin` joined with `ad` by this platform's path separator.
std::string YolBirlestir(std::string_view dizin, std::string_view ad);

}  // namespace yorvel::anahtar::ic
