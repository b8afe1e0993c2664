// The default key directory on Linux: the user's data folder of the XDG base directories.
#include "anahtar/depo.h"
#include "platform/xdg_linux.h"

namespace yorvel::anahtar::ic {

Beklenen<std::string> VarsayilanDizin() {
  auto veri = platform::XdgDizini("XDG_DATA_HOME", ".local/share");
  if (!veri) return Hata::Sar("anahtar: ", veri.hata());
  return YolBirlestir(*veri, "VelnorVori");
}

}  // namespace yorvel::anahtar::ic
