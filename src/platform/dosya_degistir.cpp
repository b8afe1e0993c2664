/*
 * Hands whole in-memory contents to the appender form of DosyaDegistir in a single append.
 */
#include "platform/dosya_degistir.h"

namespace yorvel::platform {

Hata DosyaDegistir(const std::string& yol, std::string_view icerik, const Degistirme& secenek) {
  return DosyaDegistir(yol, secenek, [&](const DosyayaEkle& ekle) { return ekle(icerik); });
}

}  // namespace yorvel::platform
