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
  for (unsigned char c : ad) {
    if (c < 0x20 || c == 0x7f) return Hata::Yeni("görünen adda denetim karakteri olamaz");
  }
  return {};
}

}  // namespace yorvel::relay::hesap
