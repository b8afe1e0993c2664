/*
 * Builds the text of the consent question: the request's own text, then a bulleted line per listed
 * command with the catalogue description and a change note, then how long the question waits.
 */
#include "baglanti/onay_metni.h"

#include "protokol/katalog.h"

namespace yorvel::baglanti {
namespace {

// Whole minutes read as minutes, anything else as seconds: 120 s gives "2 dakika", 90 s gives "90
// saniye", 30 s gives "30 saniye".
std::string sureMetni(std::chrono::seconds sure) {
  const auto sn = sure.count();
  if (sn >= 60 && sn % 60 == 0) return std::to_string(sn / 60) + " dakika";
  return std::to_string(sn) + " saniye";
}

}  // namespace

std::string OnayMetni(const protokol::Istek& istek, std::chrono::seconds sure) {
  std::string s = istek.Metin;
  // An absent or empty command list adds no section at all.
  if (istek.Komutlar && !istek.Komutlar->empty()) {
    s += "\n\nKabul ederseniz destek ekibi şunları yapabilir:";
    for (const auto& ad : *istek.Komutlar) {
      // Validation lets only catalogue names through; a stranger would show under its own name.
      const auto aciklama = protokol::KomutAciklamasi(ad);
      s += "\n\u2022 ";
      s += aciklama ? std::string(*aciklama) : ad;
      // The change note is appended after the description on the same bullet line.
      if (protokol::KomutDegistirir(ad)) {
        s += " \u2014 ";
        s += kDegistirirNotu;
      }
    }
  }
  s += "\n\nBu pencere yanıtınızı " + sureMetni(sure) + " bekler; yanıt gelmezse istek reddedilir.";
  return s;
}

}  // namespace yorvel::baglanti
