/*
 * Turns an errno into an error value. Missing and taken names wrap the shared file errors; other
 * numbers carry strerror's text.
 */
#include "platform/hata_linux.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dosya.h"

namespace yorvel::platform {

Hata SistemHatasi(std::string_view once, int no) {
  std::string metin(once);
  metin += ": ";
  if (no == ENOENT) return Hata::Sar(metin, ErrDosyaYok());
  if (no == EEXIST) return Hata::Sar(metin, ErrDosyaVar());
  return Hata::Yeni(metin + std::strerror(no));
}

}  // namespace yorvel::platform
