// The commands of a session: queued behind its running commands, checked against its approved
// names, asked a second time when they change the machine, run on its executor, and their
// results written unless the session ended meanwhile.
#include <chrono>
#include <string>
#include <utility>

#include "baglanti/bitis_metni.h"
#include "baglanti/oturum.h"
#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/katalog.h"

namespace yorvel::baglanti {
namespace {

constexpr std::chrono::seconds kKurulumOnaySuresi{60};
// Commands of a session that run at one time; each holds a thread and whatever its reading needs,
// so a relay must not be able to start them by the thousand. The rest wait in order.
constexpr int kEnCokCalisanKomut = 4;
// Commands that may wait for a place; one more is refused at once by the reader.
constexpr std::size_t kEnCokSiradakiKomut = 256;

protokol::Sonuc retSonucu(const protokol::Komut& komut, const char* kod) {
  protokol::Sonuc s;
  s.OturumID = komut.OturumID;
  s.KomutID = komut.KomutID;
  s.Ok = false;
  s.Hata = kod;
  return s;
}

}  // namespace

void Oturum::retYaz(const protokol::Sonuc& ret, const protokol::Komut& komut) {
  if (Hata h = yaz(ret)) cevre_.log->Hatali("ret sonucu gönderilemedi", {HataAlani(h), Alan("komut", komut.Komut)});
}

void Oturum::KomutAl(std::shared_ptr<const protokol::Komut> komut) {
  bool dolu = false, gorevGerekir = false;
  {
    std::lock_guard k(kilit_);
    if (sira_.size() >= kEnCokSiradakiKomut) {
      dolu = true;
    } else {
      sira_.push_back(komut);
      gorevGerekir = calisan_ < kEnCokCalisanKomut;
      if (gorevGerekir) ++calisan_;
    }
  }
  if (dolu) {
    // Written by the reader itself, like a request beyond the limit: a relay that keeps sending is
    // slowed down by its own reading of the answers.
    cevre_.log->Uyari("komut sırası dolu, komut reddedildi",
                      {Alan("oturum", komut->OturumID), Alan("komut", komut->Komut)});
    retYaz(retSonucu(*komut, "komut_sirasi_dolu"), *komut);
    return;
  }
  if (gorevGerekir) {
    auto self = shared_from_this();
    cevre_.gorevler->Baslat([self] { self->sirayiIsle(); });
  }
}

void Oturum::sirayiIsle() {
  for (;;) {
    std::shared_ptr<const protokol::Komut> komut;
    {
      std::lock_guard k(kilit_);
      if (sira_.empty()) {
        --calisan_;
        return;
      }
      komut = std::move(sira_.front());
      sira_.pop_front();
    }
    komutIsle(*komut);
  }
}

void Oturum::komutIsle(const protokol::Komut& komut) {
  std::shared_ptr<ui::OturumPenceresi> pencere;
  bool bitti;
  {
    std::lock_guard k(kilit_);
    bitti = bitti_;
    pencere = pencere_;
  }
  const auto& log = cevre_.log;
  if (bitti) {
    log->Uyari("aktif olmayan oturuma komut yok sayıldı", {Alan("oturum", komut.OturumID)});
    return;
  }
  if (onayli_.count(komut.Komut) == 0) {
    log->Uyari("onaylanmamış komut reddedildi", {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut)});
    retYaz(retSonucu(komut, "komut_onaylanmadi"), komut);
    return;
  }
  // The window's line tells how the command ended, so no progress text stands after it.
  auto bitisGoster = [&](const std::vector<protokol::Sonuc>& sonuclar) {
    if (pencere) (void)pencere->Durum(bitisMetni(komut.Komut, sonuclar));
  };

  const komut::KomutKaydi* kayit = komut::KomutKaydiBul(komut.Komut);
  const komut::IkinciOnay* ikinci = kayit != nullptr ? kayit->ikinciOnay : nullptr;
  if (ikinci != nullptr) {
    // The user is never asked to approve what cannot happen.
    const std::string engel = yurutucu_->Engel(baglam_, komut);
    if (!engel.empty()) {
      log->Bilgi("komut soru sorulmadan reddedildi",
                 {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut), Alan("neden", engel)});
      auto ret = retSonucu(komut, "");
      ret.Hata = engel;
      bitisGoster({ret});
      retYaz(ret, komut);
      return;
    }
    // A question that cannot be shown is no approval.
    const std::string konu = ikinci->konu(komut.Parametreler);
    ui::OnaySonucu cevap = ui::OnayGosterilemedi;
    const auto& arayuz = cevre_.arayuz;
    if (arayuz && arayuz->Kullanilabilir()) {
      auto [onayCtx, birak] = Baglam::Sureli(baglam_, kKurulumOnaySuresi);
      cevap = arayuz->Onay(onayCtx, ikinci->soru(komut.Parametreler));
      birak();
    }
    if (cevap != ui::OnayKabul) {
      log->Bilgi("ikinci onay verilmedi", {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut),
                                           Alan("konu", konu), Alan("karar", static_cast<int>(cevap))});
      const auto ret = retSonucu(komut, ikinci->ret);
      bitisGoster({ret});
      retYaz(ret, komut);
      return;
    }
  }

  if (pencere) {
    if (auto metin = protokol::KomutDurumMetni(komut.Komut)) (void)pencere->Durum(*metin);
  }
  std::vector<protokol::Sonuc> sonuclar = yurutucu_->Yurut(baglam_, komut);

  {
    std::lock_guard k(kilit_);
    bitti = bitti_;
  }
  if (bitti) {
    log->Bilgi("oturum kapandı, geç sonuç gönderilmedi", {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut)});
    return;
  }
  bitisGoster(sonuclar);
  for (auto& s : sonuclar) {
    auto paket = protokol::Paketle(&s);
    if (!paket) {
      // The operator gets an answer for every result, also for one that the agent cannot send.
      log->Hatali("sonuç doğrulanamadı, yerine hata gönderiliyor", {HataAlani(paket.hata()), Alan("komut", komut.Komut)});
      s = retSonucu(komut, "ic_hata");
      paket = protokol::Paketle(&s);
    }
    Hata h = paket ? cevre_.kanal->YazPaket(cevre_.baglanti, *paket)
                   : Hata::Sar("baglanti: paketleme: ", paket.hata());
    if (h) {
      log->Hatali("sonuç gönderilemedi", {HataAlani(h), Alan("komut", komut.Komut)});
      return;
    }
  }
}

}  // namespace yorvel::baglanti
