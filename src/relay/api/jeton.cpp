/*
 * Keeps the operator API's token and address as one-line files in the data folder. JetonHazirla
 * reuses an existing token file, checked through JetonOku, or else writes 32 random bytes as 64
 * lowercase hex digits with mode 0600. The address file is written with mode 0644 and read back
 * trimmed, with no check of its form.
 */
#include "relay/api/jeton.h"

#include <cstdio>

#include "protokol/imza.h"
#include "relay/depo/veri_dizini.h"
#include "temel/metin.h"

namespace yorvel::relay {
namespace {

// Only lowercase hex is accepted, which is what JetonHazirla writes with %02x.
bool jetonGecerli(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Beklenen<std::string> tekSatir(const std::string& yol) {
  auto icerik = DosyaOku(yol);
  if (!icerik) return icerik.hata();
  // A file that is absent gets its own error, apart from one that could not be read.
  if (!icerik->has_value()) return Hata::Yeni("relay: " + yol + " yok (relay bu veri klasörüyle çalıştı mı?)");
  return std::string(Kirp(**icerik));
}

}  // namespace

Beklenen<std::string> JetonOku(const std::string& dizin) {
  std::string yol = YolBirlestir(dizin, kJetonDosyasi);
  auto s = tekSatir(yol);
  if (!s) return s;
  if (!jetonGecerli(*s)) return Hata::Yeni("relay: " + yol + " bozuk (64 onaltılık hane beklenir)");
  return s;
}

Beklenen<std::string> JetonHazirla(const std::string& dizin) {
  std::string yol = YolBirlestir(dizin, kJetonDosyasi);
  auto icerik = DosyaOku(yol);
  if (!icerik) return icerik.hata();
  // An existing file, even a malformed one, is never overwritten: it goes through JetonOku and
  // fails there.
  if (icerik->has_value()) return JetonOku(dizin);
  std::uint8_t r[32];
  if (Hata h = protokol::RastgeleDoldur(r)) return Hata::Sar("relay: API jetonu üretilemedi: ", h);
  std::string jeton;
  for (std::uint8_t b : r) {
    char iki[3];
    std::snprintf(iki, sizeof iki, "%02x", b);
    jeton += iki;
  }
  // The token is returned only after the file is written, so a failed write hands out no token.
  if (Hata h = DosyaYazAtomik(yol, jeton + "\n", 0600)) return h;
  return jeton;
}

Hata AdresYaz(const std::string& dizin, const std::string& adres) {
  return DosyaYazAtomik(YolBirlestir(dizin, kAdresDosyasi), adres + "\n", 0644);
}

Beklenen<std::string> AdresOku(const std::string& dizin) {
  return tekSatir(YolBirlestir(dizin, kAdresDosyasi));
}

}  // namespace yorvel::relay
