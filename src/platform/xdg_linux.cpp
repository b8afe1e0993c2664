/*
 * Resolves one XDG base directory: the variable's value if it is an absolute path, else the
 * fallback joined under HOME, else an error naming the variable.
 */
#include "platform/xdg_linux.h"

#include "platform/dosya.h"
#include "platform/ortam.h"

namespace yorvel::platform {

Beklenen<std::string> XdgDizini(const char* degisken, std::string_view yedek) {
  const auto deger = OrtamDegeri(degisken);
  if (deger && !deger->empty() && (*deger)[0] == '/') return *deger;
  const auto ev = OrtamDegeri("HOME");
  if (ev && !ev->empty()) return YolBirlestir(*ev, yedek);
  return Hata::Yeni(std::string(degisken) + " ve HOME tanımsız");
}

}  // namespace yorvel::platform
