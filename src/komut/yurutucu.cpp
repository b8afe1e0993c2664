#include "komut/yurutucu.h"

#include <utility>

#include "komut/defter.h"
#include "komut/sonuc.h"
#include "protokol/katalog.h"
#include "temel/utf8.h"

namespace yorvel::komut {

std::string kisaltMetin(std::string_view metin) {
  std::size_t konum = 0;
  for (std::size_t sayi = 0; sayi < kOzetSiniri && konum < metin.size(); ++sayi) {
    konum += Utf8Oku(metin, konum).genislik;
  }
  return std::string(metin.substr(0, konum));
}

const Saat& KomutSaati(const BaglamPtr& baglam) { return baglam ? *baglam->Saati() : *GercekSaat(); }

Yurutucu::Yurutucu(bool icAgIzin, Servisler servisler)
    : agPolitikasi_(icAgIzin), servisler_(std::move(servisler)) {}

YurutucuPtr YeniYurutucu(bool icAgIzin) { return YeniYurutucu(icAgIzin, YerelServisler()); }

YurutucuPtr YeniYurutucu(bool icAgIzin, Servisler servisler) {
  return std::make_shared<Yurutucu>(icAgIzin, std::move(servisler));
}

std::string Yurutucu::Engel(const BaglamPtr& baglam, const protokol::Komut& komut) noexcept {
  try {
    if (protokol::KomutParametreDogrula(komut.Komut, komut.Parametreler)) return "gecersiz_parametre";
    const KomutKaydi* kayit = KomutKaydiBul(komut.Komut);
    if (kayit == nullptr || kayit->isleyici == nullptr) return "desteklenmiyor";
    if (kayit->ikinciOnay == nullptr || kayit->ikinciOnay->engel == nullptr) return {};
    return kayit->ikinciOnay->engel(*this, baglam ? baglam : Baglam::Arka(), komut);
  } catch (...) {
    return "ic_hata";  // only a failure to allocate
  }
}

std::vector<protokol::Sonuc> Yurutucu::Yurut(const BaglamPtr& baglam,
                                             const protokol::Komut& komut) noexcept {
  try {
    // The catalogue's own error text stays in the agent; the operator gets the short code.
    if (protokol::KomutParametreDogrula(komut.Komut, komut.Parametreler)) {
      return {hataliSonuc(komut, "gecersiz_parametre")};
    }
    const KomutKaydi* kayit = KomutKaydiBul(komut.Komut);
    if (kayit == nullptr || kayit->isleyici == nullptr) return {hataliSonuc(komut, "desteklenmiyor")};
    // Counted before the handler, so refused and failed runs use up the quota too.
    if (kayit->agKotasi && !agPolitikasi_.HakAl()) return {hataliSonuc(komut, "ag_tani_kotasi_doldu")};
    auto sonuclar = kayit->isleyici(*this, baglam ? baglam : Baglam::Arka(), komut);
    if (sonuclar.empty()) return {hataliSonuc(komut, "desteklenmiyor")};
    for (auto& s : sonuclar) {
      s.OturumID = komut.OturumID;
      s.KomutID = komut.KomutID;
    }
    return sonuclar;
  } catch (...) {
    // Only a failure to allocate gets here; the command fails rather than the session's task.
  }
  try {
    return {hataliSonuc(komut, "ic_hata")};
  } catch (...) {
    return {};
  }
}

}  // namespace yorvel::komut
