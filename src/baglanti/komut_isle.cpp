// One command of the active session: queued behind the session's running commands, checked
// against the session and its approved names, asked a second time when it changes the machine,
// run on the session's executor, and its results written unless the session ended meanwhile.
#include <chrono>
#include <string>
#include <utility>

#include "baglanti/bitis_metni.h"
#include "baglanti/istemci.h"
#include "komut/kayit_defteri.h"
#include "komut/yurutucu.h"
#include "protokol/katalog.h"

namespace yorvel::baglanti {
namespace {

constexpr std::chrono::seconds kKurulumOnaySuresi{60};
// Commands of a connection that run at one time; each holds a thread and whatever its reading
// needs, so a relay must not be able to start them by the thousand. The rest wait in order.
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

void Istemci::komutSirala(const BaglamPtr& baglam, const BaglantiPtr& b,
                          std::shared_ptr<const protokol::Komut> komut) {
  bool dolu = false, gorevGerekir = false;
  {
    std::lock_guard k(kilit);
    if (komutSirasi.size() >= kEnCokSiradakiKomut) {
      dolu = true;
    } else {
      komutSirasi.push_back({baglam, b, komut});
      gorevGerekir = calisanKomut < kEnCokCalisanKomut;
      if (gorevGerekir) ++calisanKomut;
    }
  }
  if (dolu) {
    // Written by the reader itself, like a request beyond the limit: a relay that keeps sending is
    // slowed down by its own reading of the answers.
    log->Uyari("komut sırası dolu, komut reddedildi", {Alan("oturum", komut->OturumID), Alan("komut", komut->Komut)});
    if (Hata h = yaz(baglam, b, retSonucu(*komut, "komut_sirasi_dolu"))) {
      log->Hatali("ret sonucu gönderilemedi", {HataAlani(h), Alan("komut", komut->Komut)});
    }
    return;
  }
  if (gorevGerekir) {
    auto self = shared_from_this();
    gorevBaslat([self] { self->komutSirasiniIsle(); });
  }
}

void Istemci::komutSirasiniIsle() {
  for (;;) {
    SiradakiKomut sirada;
    {
      std::lock_guard k(kilit);
      if (komutSirasi.empty()) {
        --calisanKomut;
        return;
      }
      sirada = std::move(komutSirasi.front());
      komutSirasi.pop_front();
    }
    komutIsle(sirada.baglam, sirada.b, *sirada.komut);
  }
}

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
  // The window's line tells how the command ended, so no progress text stands after it.
  auto bitti = [&](const std::vector<protokol::Sonuc>& sonuclar) {
    if (pencere) (void)pencere->Durum(bitisMetni(komut.Komut, sonuclar));
  };

  const komut::KomutKaydi* kayit = komut::KomutKaydiBul(komut.Komut);
  const komut::IkinciOnay* ikinci = kayit != nullptr ? kayit->ikinciOnay : nullptr;
  if (ikinci != nullptr) {
    // The user is never asked to approve what cannot happen.
    const std::string engel = y->Engel(calisma, komut);
    if (!engel.empty()) {
      log->Bilgi("komut soru sorulmadan reddedildi",
                 {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut), Alan("neden", engel)});
      auto ret = retSonucu(komut, "");
      ret.Hata = engel;
      bitti({ret});
      if (Hata h = yaz(baglam, b, ret)) log->Hatali("ret sonucu gönderilemedi", {HataAlani(h), Alan("komut", komut.Komut)});
      return;
    }
    // A question that cannot be shown is no approval.
    const std::string konu = ikinci->konu(komut.Parametreler);
    ui::OnaySonucu cevap = ui::OnayGosterilemedi;
    if (yap.Arayuz && yap.Arayuz->Kullanilabilir()) {
      auto [onayCtx, birak] = Baglam::Sureli(calisma, kKurulumOnaySuresi);
      cevap = yap.Arayuz->Onay(onayCtx, ikinci->soru(komut.Parametreler));
      birak();
    }
    if (cevap != ui::OnayKabul) {
      log->Bilgi("ikinci onay verilmedi", {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut),
                                           Alan("konu", konu), Alan("karar", static_cast<int>(cevap))});
      const auto ret = retSonucu(komut, ikinci->ret);
      bitti({ret});
      if (Hata h = yaz(baglam, b, ret)) log->Hatali("ret sonucu gönderilemedi", {HataAlani(h), Alan("komut", komut.Komut)});
      return;
    }
  }

  if (pencere) {
    if (auto metin = protokol::KomutDurumMetni(komut.Komut)) (void)pencere->Durum(*metin);
  }
  std::vector<protokol::Sonuc> sonuclar = y->Yurut(calisma, komut);

  bool hala;
  {
    std::lock_guard k(kilit);
    hala = aktifOturum == komut.OturumID;
  }
  if (!hala) {
    log->Bilgi("oturum kapandı, geç sonuç gönderilmedi", {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut)});
    return;
  }
  bitti(sonuclar);
  for (auto& s : sonuclar) {
    auto paket = protokol::Paketle(&s);
    if (!paket) {
      // The operator gets an answer for every result, also for one that the agent cannot send.
      log->Hatali("sonuç doğrulanamadı, yerine hata gönderiliyor", {HataAlani(paket.hata()), Alan("komut", komut.Komut)});
      s = retSonucu(komut, "ic_hata");
      paket = protokol::Paketle(&s);
    }
    Hata h = paket ? yazPaket(baglam, b, *paket) : Hata::Sar("baglanti: paketleme: ", paket.hata());
    if (h) {
      log->Hatali("sonuç gönderilemedi", {HataAlani(h), Alan("komut", komut.Komut)});
      return;
    }
  }
}

}  // namespace yorvel::baglanti
