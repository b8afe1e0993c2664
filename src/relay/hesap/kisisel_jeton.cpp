/*
 * Makes, recognises, hashes and checks personal API tokens. A token's digest is SHA-256 over its
 * whole text, prefix included: JetonUret stores it, and JetonDogrula recomputes it from the
 * presented token.
 */
#include "relay/hesap/kisisel_jeton.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "relay/hesap/rastgele.h"
#include "temel/metin.h"

namespace yorvel::relay::hesap {

const Hata& ErrJetonGecersiz() {
  static const Hata h = Hata::Yeni("API jetonu geçersiz");
  return h;
}

const Hata& ErrJetonSuresiDoldu() {
  static const Hata h = Hata::Yeni("API jetonunun süresi doldu");
  return h;
}

Beklenen<YeniJeton> JetonUret(std::optional<Saat::DuvarAni> bitis) {
  auto b = RastgeleBaytlar(32);
  if (!b) return b.hata();
  YeniJeton j;
  // 32 random bytes give 64 hex digits, so a token is 69 characters long.
  j.metin = std::string(kJetonOneki) + Onaltilik(*b);
  j.kayit.ozet = JetonOzetle(j.metin);
  j.kayit.bitis = bitis;
  return j;
}

bool JetonBicimli(std::string_view metin) {
  if (metin.size() != kJetonOneki.size() + 64 || metin.substr(0, kJetonOneki.size()) != kJetonOneki) {
    return false;
  }
  for (char c : metin.substr(kJetonOneki.size())) {
    // Only lower-case hex passes: a token typed in upper case is refused.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

JetonOzeti JetonOzetle(std::string_view metin) {
  JetonOzeti ozet{};
  SHA256(reinterpret_cast<const unsigned char*>(metin.data()), metin.size(), ozet.data());
  return ozet;
}

Hata JetonDogrula(std::string_view sunulan, const KayitliJeton& kayitli, Saat::DuvarAni simdi) {
  if (!JetonBicimli(sunulan)) return ErrJetonGecersiz();
  const JetonOzeti ozet = JetonOzetle(sunulan);
  if (CRYPTO_memcmp(ozet.data(), kayitli.ozet.data(), ozet.size()) != 0) return ErrJetonGecersiz();
  // The expiry is exclusive: a token whose bitis equals simdi has already expired.
  if (kayitli.bitis && simdi >= *kayitli.bitis) return ErrJetonSuresiDoldu();
  return {};
}

}  // namespace yorvel::relay::hesap
