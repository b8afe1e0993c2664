/*
 * Runs the installation steps in a fixed order and builds the closing report. The device key is
 * loaded, or renewed when it can never be opened. The setup key is read from a file or from
 * standard input and stored in the key ring. Then the program is copied, and the start-at-logon
 * entry is written or removed. Each failure is wrapped with a phrase naming its step and returned
 * at once, so later steps never run. kopyaHatasi gives both platforms' copy routines one shared
 * way to name the step a copy stopped at.
 */
#include "ajan/kur.h"

#include "ajan/kurulum_anahtari.h"
#include "anahtar/anahtar.h"
#include "temel/cikti.h"

namespace yorvel::ajan {

Hata kurulumuTamamla(const std::string& dizin, const std::string& anahtarDosya, bool otomatikBaslat,
                     const Gunlukcu* log) {
  auto halka = anahtar::Yukle(dizin);
  // Only a key that can never be opened is replaced; any other load failure falls through and ends
  // the installation at the next check.
  if (!halka && anahtar::AcilamazAnahtar(halka.hata())) {
    if (log != nullptr) log->Uyari("eski cihaz anahtarı açılamıyor; yenisi oluşturuluyor", {HataAlani(halka.hata())});
    halka = anahtar::Yenile(dizin);
  }
  if (!halka) return Hata::Sar("anahtar hazırlanamadı: ", halka.hata());

  // An empty file name means the key is asked for on the console, where an empty line yields ""
  // rather than an error, so skipping the setup key still installs.
  auto kurulumAnahtari = anahtarDosya.empty() ? stdinAnahtar() : dosyadanAnahtar(anahtarDosya);
  if (!kurulumAnahtari) return Hata::Sar("kurulum anahtarı alınamadı: ", kurulumAnahtari.hata());

  // The emptiness of the returned value later decides whether the report names the organisation or
  // the personal namespace.
  auto ozet = (*halka)->KurulumAnahtariKaydet(*kurulumAnahtari);
  if (!ozet) return Hata::Sar("kurulum anahtarı kaydedilemedi: ", ozet.hata());

  auto yol = kurKopyala();
  if (!yol) return Hata::Sar("kurulum kopyalanamadı: ", yol.hata());

  if (otomatikBaslat) {
    if (Hata h = otomatikBaslatYaz(*yol)) return Hata::Sar("otomatik başlatma kurulamadı: ", h);
  } else {
    if (Hata h = otomatikBaslatSil()) return Hata::Sar("eski otomatik başlatma kaydı silinemedi: ", h);
  }

  (void)AkisaYaz(Akis::Cikti, kurulumRaporu(*yol, !ozet->empty(), (*halka)->Pubkey(), otomatikBaslat));
  return {};
}

std::string kurulumRaporu(std::string_view kurulanYol, bool kurumsal, std::string_view pubkey,
                          bool otomatikBaslat) {
  std::string r = "Kurulum tamamlandı.\n";
  r += "  Kurulan konum : " + std::string(kurulanYol) + "\n";
  r += kurumsal ? "  Ad alanı      : kurumsal (kurulum anahtarı kaydedildi)\n"
                : "  Ad alanı      : bireysel (kurulum anahtarı girilmedi)\n";
  // Only the first 12 characters of the public key are shown, then an ellipsis; a shorter key is
  // shown whole, since substr stops at its end.
  r += "  Parmak izi    : " + std::string(pubkey.substr(0, 12)) + "…\n";
  r += "\n";
  if (otomatikBaslat) {
    r += "  Otomatik başlatma: AÇIK — uygulama her oturum açılışında arka planda başlar.\n";
    r += "Vori destek istemcisi bir sonraki oturum açılışında otomatik başlar.\n";
  } else {
    r += "  Otomatik başlatma: kapalı (açmak için --kur --otomatik-baslat)\n";
    r += "Destek almanız gerektiğinde uygulamayı çalıştırın; erişim kodu penceresi açılır.\n";
  }
  r += "Şimdi başlatmak için uygulamayı yeniden çalıştırın.\n";
  return r;
}

Hata kopyaHatasi(platform::DegistirmeAdimi adim, const Hata& h) {
  switch (adim) {
    case platform::DegistirmeAdimi::olusturma: return Hata::Sar("hedef oluşturulamadı: ", h);
    case platform::DegistirmeAdimi::yazma: return Hata::Sar("kopyalanamadı: ", h);
    case platform::DegistirmeAdimi::kapatma: return Hata::Sar("kapatılamadı: ", h);
    case platform::DegistirmeAdimi::tasima: return Hata::Sar("taşınamadı: ", h);
  }
  // Reached only for a value outside the four named steps; the error then passes through without a
  // prefix.
  return h;
}

}  // namespace yorvel::ajan
