// The default key directory on Linux: the user's data folder of the XDG base directories.
#include <cstdlib>
#include <string>

#include "anahtar/depo.h"

namespace yorvel::anahtar::ic {

Beklenen<std::string> VarsayilanDizin() {
  const char* veri = std::getenv("XDG_DATA_HOME");
  if (veri != nullptr && veri[0] == '/') return YolBirlestir(veri, "VelnorVori");
  const char* ev = std::getenv("HOME");
  if (ev != nullptr && ev[0] != '\0') {
    return YolBirlestir(YolBirlestir(YolBirlestir(ev, ".local"), "share"), "VelnorVori");
  }
  return Hata::Yeni("anahtar: XDG_DATA_HOME ve HOME tanımsız");
}

}  // namespace yorvel::anahtar::ic
