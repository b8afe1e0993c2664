// The session loop and the life of the active session.
#include "baglanti/oturumlar.h"

#include <chrono>
#include <utility>

namespace yorvel::baglanti {

using namespace std::chrono_literals;

Oturumlar::Oturumlar(const Yapilandirma& yap, GunlukcuPtr log, std::shared_ptr<Gorevler> gorevler)
    : arayuz_(yap.Arayuz),
      icAgIzin_(yap.IcAgIzin),
      kodPencere_(yap.KodPencere),
      takmaAdSonuc_(yap.TakmaAdSonuc),
      yurutucuUret_(yap.YurutucuUret),
      log_(std::move(log)),
      gorevler_(std::move(gorevler)) {}

Hata Oturumlar::Dongu(const BaglamPtr& baglanti, const KanalPtr& kanal) {
  for (;;) {
    auto okunan = kanal->Oku(baglanti);
    if (!okunan) {
      Temizle();
      return okunan.hata();
    }
    dagit(baglanti, kanal, std::move(*okunan));
  }
}

// Every message the relay may send once registered is handled here, by its type.
void Oturumlar::dagit(const BaglamPtr& baglanti, const KanalPtr& kanal, std::shared_ptr<const protokol::Mesaj> m) {
  if (auto istek = std::dynamic_pointer_cast<const protokol::Istek>(m)) {
    if (auto yer = istekYeriAl(baglanti, *istek)) {
      auto self = shared_from_this();
      gorevler_->Baslat([self, baglanti, kanal, istek, yer] { self->istekIsle(baglanti, kanal, *istek, yer); });
    } else {
      fazlaIstegiReddet(baglanti, *kanal, *istek);
    }
  } else if (auto komut = std::dynamic_pointer_cast<const protokol::Komut>(m)) {
    komutDagit(std::move(komut));
  } else if (auto* kapat = dynamic_cast<const protokol::Kapat*>(m.get())) {
    if (istekGeriCek(kapat->OturumID)) {
      // The relay withdrew a request that is still before the user: its question goes, and no
      // decision is owed.
      log_->Bilgi("relay isteği geri çekti", {Alan("neden", kapat->Neden), Alan("oturum", kapat->OturumID)});
    } else {
      log_->Bilgi("relay oturumu kapattı", {Alan("neden", kapat->Neden), Alan("oturum", kapat->OturumID)});
      Temizle();
    }
  } else if (auto* sonuc = dynamic_cast<const protokol::TakmaAdSonuc*>(m.get())) {
    log_->Bilgi("takma ad sonucu",
                {Alan("ok", sonuc->Ok), Alan("takma_ad", sonuc->TakmaAd), Alan("neden", sonuc->Neden)});
    if (takmaAdSonuc_) takmaAdSonuc_(*sonuc);
  } else {
    log_->Uyari("beklenmeyen mesaj yok sayıldı", {Alan("tip", m->MesajTipi())});
  }
}

void Oturumlar::komutDagit(std::shared_ptr<const protokol::Komut> komut) {
  OturumPtr oturum;
  {
    std::lock_guard k(kilit_);
    oturum = aktif_;
  }
  if (!oturum || oturum->Kimlik() != komut->OturumID) {
    log_->Uyari("aktif olmayan oturuma komut yok sayıldı", {Alan("oturum", komut->OturumID)});
    return;
  }
  oturum->KomutAl(std::move(komut));
}

OturumPtr Oturumlar::oturumAc(const BaglamPtr& baglanti, const KanalPtr& kanal, const protokol::Istek& istek) {
  // A session that is still open gives way to this one; the code window stays hidden, since this
  // session's window comes next.
  oturumBitir(nullptr, false);
  auto oturum = std::make_shared<Oturum>(Oturum::Cevre{baglanti, kanal, arayuz_, log_, gorevler_}, istek,
                                         yurutucuUret_(icAgIzin_));
  OturumPtr onceki;
  {
    std::lock_guard k(kilit_);
    onceki = std::exchange(aktif_, oturum);
  }
  // Another request was accepted at the same moment: one session at a time.
  if (onceki) onceki->Bitir();
  return oturum;
}

void Oturumlar::oturumPenceresiAc(const BaglamPtr& baglanti, const KanalPtr& kanal, const OturumPtr& oturum) {
  if (!arayuz_ || !arayuz_->Kullanilabilir()) return;
  auto acilan = arayuz_->OturumAc(ui::kVarsayilanBaslik);
  if (!acilan) {
    log_->Uyari("oturum penceresi açılamadı", {HataAlani(acilan.hata())});
    return;
  }
  std::shared_ptr<ui::OturumPenceresi> pencere(std::move(*acilan));
  if (!pencere) return;
  if (!oturum->PencereAl(pencere)) {
    // The session ended (or another took its place) while the window was opening. Its end
    // already brought the code window back (or another session holds the screen).
    (void)pencere->Kapat();
    return;
  }
  auto self = shared_from_this();
  auto kesildi = pencere->Kesildi();
  gorevler_->Baslat([self, baglanti, kanal, oturum, kesildi] { self->pencereIzle(baglanti, kanal, oturum, kesildi); });
}

void Oturumlar::pencereIzle(const BaglamPtr& baglanti, const KanalPtr& kanal, const OturumPtr& oturum,
                            SinyalPtr kesildi) {
  if (!kesildi) return;
  const BaglamPtr& oturumBaglami = oturum->Baglami();
  while (!HerhangiBiriniBekle({oturumBaglami->Bitis(), kesildi}, 24h)) {
  }
  // The session's own end wins, also when the window went at the same time.
  if (oturumBaglami->Bitti()) return;
  log_->Bilgi("kullanıcı oturumu kesti", {Alan("oturum", oturum->Kimlik())});
  protokol::Kapat kapat;
  kapat.OturumID = oturum->Kimlik();
  kapat.Neden = "kullanici";
  (void)kanal->Yaz(baglanti, kapat);
  oturumBitir(oturum.get(), true);
}

void Oturumlar::Temizle() { oturumBitir(nullptr, true); }

void Oturumlar::oturumBitir(const Oturum* yalniz, bool kodPenceresiGelsin) {
  OturumPtr biten;
  {
    std::lock_guard k(kilit_);
    if (yalniz != nullptr && aktif_.get() != yalniz) return;
    biten = std::move(aktif_);
    aktif_ = nullptr;
  }
  if (biten) biten->Bitir();
  // Also for a session whose window never opened: the code window was hidden for its request.
  if (biten && kodPenceresiGelsin) kodPenceresiGeriGetir();
}

}  // namespace yorvel::baglanti
