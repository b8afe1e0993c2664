/*
 * Fixed error values for operator storage, and the checks an operator name and a display name must
 * pass. Each error is built once in a function-local static and returned by reference.
 */
#include "relay/hesap/operator_deposu.h"

#include "temel/metin.h"

namespace yorvel::relay::hesap {

const Hata& ErrOperatorYok() {
  static const Hata h = Hata::Yeni("operatör yok");
  return h;
}

const Hata& ErrOperatorVar() {
  static const Hata h = Hata::Yeni("bu adda bir operatör zaten var");
  return h;
}

const Hata& ErrSonYonetici() {
  static const Hata h = Hata::Yeni("son yönetici silinemez ya da rolü değiştirilemez");
  return h;
}

Hata OperatorAdiGecerli(std::string_view ad) {
  auto harfRakam = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  // Length is counted in bytes, which for the allowed characters equals characters. Example:
  // "ops-1.a" passes, while ".ops" and "Ali" fail on their first character.
  if (ad.empty() || ad.size() > kEnUzunOperatorAdi) {
    return Hata::Yeni("operatör adı 1 ile " + std::to_string(kEnUzunOperatorAdi) + " karakter arası olmalı");
  }
  if (!harfRakam(ad.front())) return Hata::Yeni("operatör adı küçük harf ya da rakamla başlamalı");
  for (char c : ad) {
    if (!harfRakam(c) && c != '.' && c != '_' && c != '-') {
      return Hata::Yeni("operatör adında yalnız a-z, 0-9, '.', '_' ve '-' olabilir");
    }
  }
  return {};
}

Hata GorunenAdGecerli(std::string_view ad) {
  if (ad.size() > kEnUzunGorunenAd) {
    return Hata::Yeni("görünen ad en çok " + std::to_string(kEnUzunGorunenAd) + " bayt olabilir");
  }
  if (!Utf8Gecerli(ad)) return Hata::Yeni("görünen ad geçerli UTF-8 değil");
  // The name is put before the text the user reads: no control characters (C0, DEL, C1) and none of
  // the invisible marks that change the direction or joining of the text around them.
  for (std::size_t i = 0; i < ad.size();) {
    const auto b = static_cast<unsigned char>(ad[i]);
    // Decoding relies on Utf8Gecerli having passed, so the lead byte gives the length and the
    // continuation bytes are present. Example: U+200E is e2 80 8e; 0xe2 & 0x0f = 2, (2<<6)|0x00 =
    // 0x80, (0x80<<6)|0x0e = 0x200e, which yonIsareti rejects.
    const std::size_t uzunluk = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    char32_t kod = uzunluk == 1 ? b : b & (0x7f >> uzunluk);
    for (std::size_t j = 1; j < uzunluk; ++j) kod = (kod << 6) | (static_cast<unsigned char>(ad[i + j]) & 0x3f);
    i += uzunluk;
    const bool denetim = kod < 0x20 || (kod >= 0x7f && kod <= 0x9f);
    const bool yonIsareti = kod == 0x061c || (kod >= 0x200b && kod <= 0x200f) || (kod >= 0x202a && kod <= 0x202e) ||
                            (kod >= 0x2060 && kod <= 0x2069) || kod == 0xfeff;
    if (denetim) return Hata::Yeni("görünen adda denetim karakteri olamaz");
    if (yonIsareti) return Hata::Yeni("görünen adda görünmez yön ya da biçim işareti olamaz");
  }
  return {};
}

}  // namespace yorvel::relay::hesap
