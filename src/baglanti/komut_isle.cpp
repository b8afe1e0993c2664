// One command of the active session: checked against the session and its approved names, asked a
// second time for an installation, run on the session's executor, and its results written unless
// the session ended meanwhile.
#include <chrono>
#include <string>

#include "baglanti/istemci.h"
#include "komut/kayit_defteri.h"
#include "komut/yurutucu.h"
#include "protokol/katalog.h"

namespace yorvel::baglanti {
namespace {

constexpr std::chrono::seconds kKurulumOnaySuresi{60};

protokol::Sonuc retSonucu(const protokol::Komut& komut, const char* kod) {
  protokol::Sonuc s;
  s.OturumID = komut.OturumID;
  s.KomutID = komut.KomutID;
  s.Ok = false;
  s.Hata = kod;
  return s;
}

}  // namespace

void Istemci::komutIsle(const BaglamPtr& baglam, const BaglantiPtr& b, const protokol::Komut& komut) {
  std::string aktif;
  std::shared_ptr<komut::Yurutucu> y;
  std::shared_ptr<ui::OturumPenceresi> pencere;
  BaglamPtr oturumBaglami;
  bool onayli;
  {
    std::lock_guard k(kilit);
    aktif = aktifOturum;
    y = yurutucu;
    pencere = oturumPencere;
    oturumBaglami = oturumCtx;
    onayli = oturumKomutlar.count(komut.Komut) > 0;
  }
  if (!y || komut.OturumID != aktif) {
    log->Uyari("aktif olmayan oturuma komut yok sayıldı", {Alan("oturum", komut.OturumID)});
    return;
  }
  auto reddet = [&](const char* kod) {
    if (Hata h = yaz(baglam, b, retSonucu(komut, kod))) {
      log->Hatali("ret sonucu gönderilemedi", {HataAlani(h), Alan("komut", komut.Komut)});
    }
  };
  if (!onayli) {
    log->Uyari("onaylanmamış komut reddedildi", {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut)});
    reddet("komut_onaylanmadi");
    return;
  }
  const BaglamPtr calisma = oturumBaglami ? oturumBaglami : baglam;

  const komut::KomutKaydi* kayit = komut::KomutKaydiBul(komut.Komut);
  const komut::IkinciOnay* ikinci = kayit != nullptr ? kayit->ikinciOnay : nullptr;
  if (ikinci != nullptr && yap.Arayuz && yap.Arayuz->Kullanilabilir()) {
    const std::string ad = ikinci->konu(komut.Parametreler);
    auto [onayCtx, birak] = Baglam::Sureli(calisma, kKurulumOnaySuresi);
    const ui::OnaySonucu cevap = yap.Arayuz->Onay(onayCtx, ikinci->soru(ad));
    birak();
    if (cevap != ui::OnayKabul) {
      log->Bilgi("kurulum reddedildi/onaylanmadı",
                 {Alan("oturum", komut.OturumID), Alan("paket", ad), Alan("karar", static_cast<int>(cevap))});
      reddet("kurulum_reddedildi");
      return;
    }
  }

  if (pencere) {
    if (auto metin = protokol::KomutDurumMetni(komut.Komut)) (void)pencere->Durum(*metin);
  }
  const std::vector<protokol::Sonuc> sonuclar = y->Yurut(calisma, komut);

  bool hala;
  {
    std::lock_guard k(kilit);
    hala = aktifOturum == komut.OturumID;
  }
  if (!hala) {
    log->Bilgi("oturum kapandı, geç sonuç gönderilmedi", {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut)});
    return;
  }
  for (const auto& s : sonuclar) {
    if (Hata h = yaz(baglam, b, s)) {
      log->Hatali("sonuç gönderilemedi", {HataAlani(h), Alan("komut", komut.Komut)});
      return;
    }
  }
}

}  // namespace yorvel::baglanti
