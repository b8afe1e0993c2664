#include "relay/hesap/giris.h"

#include "relay/hesap/cerez_oturumu.h"
#include "relay/hesap/parola.h"
#include "relay/hesap/totp.h"

namespace yorvel::relay::hesap {

const Hata& ErrGirisBasarisiz() {
  static const Hata h = Hata::Yeni("giriş başarısız: ad, parola ya da kod yanlış");
  return h;
}

const Hata& ErrGirisBekle() {
  static const Hata h = Hata::Yeni("çok fazla başarısız giriş: biraz sonra yeniden deneyin");
  return h;
}

namespace {

// A hash of no one's password, verified against when the name is unknown.
const std::string& bosOzet() {
  static const std::string ozet = [] {
    auto o = ParolaOzetle("yorvel-olmayan-hesap");
    return o ? *o : std::string();
  }();
  return ozet;
}

}  // namespace

Beklenen<GirisKimligi> GirisYap(OperatorDeposu& depo, GirisSiniri& sinir, const Saat& saat,
                                const GirisBilgisi& bilgi) {
  if (sinir.Bekleme(bilgi.ad, bilgi.adres)) return ErrGirisBekle();
  auto op = depo.Bul(bilgi.ad);
  if (!op) return op.hata();
  auto reddet = [&]() -> Beklenen<GirisKimligi> {
    sinir.Basarisiz(bilgi.ad, bilgi.adres);
    return ErrGirisBasarisiz();
  };
  if (!*op) {
    (void)ParolaDogrula(bilgi.parola, bosOzet());
    return reddet();
  }
  const Operator& o = **op;
  auto dogru = ParolaDogrula(bilgi.parola, o.parolaOzeti);
  if (!dogru || !*dogru) return reddet();
  // A yonetici without TOTP (turned off by hand) cannot log in: the second factor is theirs by rule.
  if (!o.totpSirri) {
    if (o.rol == Rol::yonetici) return reddet();
  } else {
    auto adim = TotpDogrula(*o.totpSirri, bilgi.totpKodu, saat.DuvarSimdi(), o.totpSonAdim);
    if (!adim) return reddet();
    auto yazildi = depo.TotpAdimiYaz(o.ad, *adim);
    if (!yazildi) return yazildi.hata();
    if (!*yazildi) return reddet();  // another login used this code first
  }
  sinir.Basarili(o.ad);
  return GirisKimligi{o.ad, o.gorunenAd, o.rol, ParolaDamgasi(o.parolaOzeti)};
}

}  // namespace yorvel::relay::hesap
