#include "komut/yurutucu.h"

#include <utility>

#include "komut/ag_tani/ag.h"
#include "komut/kayit_defteri.h"
#include "komut/sistem_bilgisi/sistem.h"
#include "protokol/katalog.h"

namespace yorvel::komut {
namespace {

// Bytes taken by the code point at the front of `s`; an invalid byte is a code point of its own.
std::size_t kodNoktasiGenisligi(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n;
  unsigned char alt = 0x80, ust = 0xBF;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) alt = 0xA0;
    if (b0 == 0xED) ust = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) alt = 0x90;
    if (b0 == 0xF4) ust = 0x8F;
  } else {
    return 1;
  }
  if (s.size() < n) return 1;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < alt || b > ust) return 1;
    alt = 0x80;
    ust = 0xBF;
  }
  return n;
}

}  // namespace

std::string kisaltMetin(std::string_view metin) {
  std::size_t konum = 0;
  for (std::size_t sayi = 0; sayi < kOzetSiniri && konum < metin.size(); ++sayi) {
    konum += kodNoktasiGenisligi(metin.substr(konum));
  }
  return std::string(metin.substr(0, konum));
}

Yurutucu::Yurutucu(bool icAgIzin, Servisler servisler)
    : icAgIzin_(icAgIzin), servisler_(std::move(servisler)) {
  if (!servisler_.simdi) servisler_.simdi = [] { return std::chrono::steady_clock::now(); };
}

YurutucuPtr YeniYurutucu(bool icAgIzin) { return YeniYurutucu(icAgIzin, YerelServisler()); }

YurutucuPtr YeniYurutucu(bool icAgIzin, Servisler servisler) {
  return std::make_shared<Yurutucu>(icAgIzin, std::move(servisler));
}

bool Yurutucu::agTaniHakkiAl() {
  std::lock_guard kilit(kilit_);
  if (agTaniSayac_ >= kAgTaniKotasi) return false;
  ++agTaniSayac_;
  return true;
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
