/*
 * Accepts a relay address only when it parses, uses the wss scheme, and names the default host,
 * ignoring ASCII case. The exact switch value "1" skips every check, even parsing. relayGuvenli
 * reads that switch from the environment and leaves all the checking to relayDenetle.
 */
#include "ajan/relay_guvenli.h"

#include <string>

#include "ajan/surum.h"
#include "platform/ortam.h"
#include "protokol/url.h"
#include "temel/metin.h"

namespace yorvel::ajan {

namespace {

// Only A to Z are folded, so any other bytes in a host name are compared exactly.
char kucuk(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool buyukKucukEsit(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (kucuk(a[i]) != kucuk(b[i])) return false;
  }
  return true;
}

}  // namespace

Hata relayDenetle(std::string_view adres, const char* gelistirme) {
  if (gelistirme != nullptr && std::string_view(gelistirme) == "1") return {};
  auto url = protokol::UrlCoz(adres);
  if (!url) return Hata::Sar("relay adresi çözümlenemedi: ", url.hata());
  if (url->sema == "wss") {
    if (buyukKucukEsit(url->host, VarsayilanRelayHost())) return {};
    return Hata::Yeni("relay yalnız " + std::string(VarsayilanRelayHost()) + " olabilir; " +
                      Tirnakla(url->host) + " reddedildi — sahte sunucu koruması");
  }
  return Hata::Yeni("relay yalnız şifreli (wss://) olabilir; " + Tirnakla(url->sema) +
                    " reddedildi — sahte/şifresiz sunucu koruması");
}

Hata relayGuvenli(std::string_view adres) {
  const auto gelistirme = platform::OrtamDegeri("VORI_GELISTIRME");
  return relayDenetle(adres, gelistirme ? gelistirme->c_str() : nullptr);
}

}  // namespace yorvel::ajan
