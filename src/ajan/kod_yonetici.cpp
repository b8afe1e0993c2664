#include "ajan/kod_yonetici.h"

#include "protokol/kurallar.h"
#include "temel/cikti.h"

namespace yorvel::ajan {

namespace {

void satirYaz(const std::string& satir) { (void)AkisaYaz(Akis::Cikti, satir + "\n"); }

}  // namespace

std::shared_ptr<kodYonetici> yeniKodYonetici(ui::ArayuzPtr arayuz, bool konsol, GunlukcuPtr log) {
  return std::make_shared<kodYonetici>(std::move(arayuz), konsol, std::move(log));
}

kodYonetici::kodYonetici(ui::ArayuzPtr arayuz, bool konsol, GunlukcuPtr log)
    : arayuz_(std::move(arayuz)), konsol_(konsol), log_(std::move(log)) {}

kodYonetici::~kodYonetici() {
  if (donguIptal_) donguIptal_();
  if (donguIs_.joinable()) donguIs_.join();
  if (zamanlayici_.joinable()) zamanlayici_.join();
}

void kodYonetici::istemciAta(std::function<void()> yeniKodIste) {
  std::lock_guard<std::mutex> k(adKilit_);
  yeniKodIste_ = std::move(yeniKodIste);
}

void kodYonetici::cikisAta(IptalFn cikis) {
  std::lock_guard<std::mutex> k(adKilit_);
  cikis_ = std::move(cikis);
}

void kodYonetici::baslat(const BaglamPtr& baglam) {
  if (!arayuz_ || !arayuz_->Kullanilabilir()) return;
  std::call_once(baslatma_, [&] {
    auto [dongununki, iptal] = Baglam::Iptalli(baglam);
    donguIptal_ = iptal;
    donguIs_ = std::thread([this, b = dongununki] { dongu(b); });
    zamanlayici_ = std::thread([this, b = dongununki] { baglanmaBekle(b); });
  });
}

void kodYonetici::baglanmaBekle(const BaglamPtr& baglam) {
  if (baglam->Bekle(kBaglanmaBeklemesi)) return;
  {
    std::lock_guard<std::mutex> k(adKilit_);
    if (kayitOldu_ || baglantiYok_) return;
    baglantiYok_ = true;
  }
  yenile(/*degisirse=*/true);
}

void kodYonetici::sun(Teklif t) {
  {
    std::lock_guard<std::mutex> k(adKilit_);
    if (gizli_) return;  // pencere(true) brings back the latest code
  }
  {
    std::lock_guard<std::mutex> k(kuyrukKilit_);
    if (kanal_.size() >= kKuyrukKapasitesi) return;
    kanal_.push_back(std::move(t));
  }
  kuyrukKosul_.notify_one();
}

void kodYonetici::kuyruguBosalt() {
  std::lock_guard<std::mutex> k(kuyrukKilit_);
  kanal_.clear();
}

bool kodYonetici::guncelTeklifKilitli(Teklif& t) const {
  if (baglantiYok_) {
    t = {true, sorun_.empty() ? std::string("Destek hizmeti cevap vermiyor.") : sorun_};
    return true;
  }
  if (sonKod_.empty()) return false;
  t = {false, sonKod_};
  return true;
}

std::string kodYonetici::teklifMetniKilitli(const Teklif& t) const {
  // A code's text never starts with a line end, so the two kinds never compare equal.
  return t.baglantiYok ? "\n" + t.deger : metinKilitli(t.deger);
}

void kodYonetici::kodGeldi(const std::string& kod) {
  bool sorunEkranda;
  {
    std::lock_guard<std::mutex> k(adKilit_);
    sonKod_ = kod;
    gizli_ = false;
    kayitOldu_ = true;
    sorunEkranda = baglantiYok_;
    baglantiYok_ = false;
    sorun_.clear();
  }
  if (konsol_) satirYaz("Erişim kodu: " + protokol::KodBicimle(kod));
  if (sorunEkranda) {
    yenile(/*degisirse=*/false);  // the code takes the place of the reason on screen
  } else {
    sun({false, kod});
  }
}

void kodYonetici::baglantiSorunu(const std::string& neden, bool koptu) {
  bool goster;
  {
    std::lock_guard<std::mutex> k(adKilit_);
    sorun_ = neden;
    // The code of a connection that is gone reaches nobody: it leaves the screen.
    if (koptu) baglantiYok_ = true;
    goster = baglantiYok_;
  }
  if (goster) yenile(/*degisirse=*/true);
}

void kodYonetici::takmaAdGeldi(const std::string& takmaAd) {
  {
    std::lock_guard<std::mutex> k(adKilit_);
    takmaAd_ = takmaAd;
  }
  if (konsol_ && !takmaAd.empty()) satirYaz("Takma ad: " + takmaAd);
}

void kodYonetici::takmaAdSonuc(const protokol::TakmaAdSonuc& sonuc) {
  if (sonuc.Ok && sonuc.TakmaAd.empty()) {
    satirYaz("Takma ad silindi.");
  } else if (sonuc.Ok) {
    satirYaz("Takma ad kaydedildi: " + sonuc.TakmaAd + " — telefonda ID yerine bu adı söyleyebilirsiniz.");
  } else if (sonuc.Neden == "dolu") {
    satirYaz("Bu takma ad başka bir cihazda kayıtlı: " + sonuc.TakmaAd + " — farklı bir ad deneyin.");
  } else {
    satirYaz("Takma ad geçersiz (4-20 harf/rakam, boşluk ve işaret yok).");
  }
  if (log_) {
    log_->Bilgi("takma ad sonucu",
                {Alan("ok", sonuc.Ok), Alan("takma_ad", sonuc.TakmaAd), Alan("neden", sonuc.Neden)});
  }
  if (!sonuc.Ok) return;
  takmaAdGeldi(sonuc.TakmaAd);
  // The window on screen is replaced at once by one with the new alias line.
  yenile(/*degisirse=*/true);
}

void kodYonetici::pencere(bool goster) {
  Teklif teklif;
  bool var = false;
  IptalFn ekrandaki;
  {
    std::lock_guard<std::mutex> k(adKilit_);
    gizli_ = !goster;
    if (goster) {
      var = guncelTeklifKilitli(teklif);
    } else {
      ekrandaki = pencereIptal_;
    }
  }
  if (!goster) {
    // What was offered before the request came would otherwise be shown beside it.
    kuyruguBosalt();
    if (ekrandaki) ekrandaki();
    return;
  }
  if (var) sun(std::move(teklif));
}

void kodYonetici::yenidenGoster() { yenile(/*degisirse=*/false); }

void kodYonetici::yenile(bool degisirse) {
  Teklif teklif;
  IptalFn ekrandaki;
  {
    std::lock_guard<std::mutex> k(adKilit_);
    if (gizli_ || !guncelTeklifKilitli(teklif)) return;
    if (degisirse && pencereIptal_ && teklifMetniKilitli(teklif) == ekrandaki_) return;
    ekrandaki = pencereIptal_;
  }
  // Only the window that was on screen when this began is closed: an idle loop may take the
  // offered code at once, and closing "the current window" afterwards would close the new one.
  sun(std::move(teklif));
  if (ekrandaki) ekrandaki();
}

std::string kodYonetici::gosterimMetni(std::string_view kod) const {
  std::lock_guard<std::mutex> k(adKilit_);
  return metinKilitli(kod);
}

std::string kodYonetici::metinKilitli(std::string_view kod) const {
  std::string metin = protokol::KodBicimle(kod);
  if (!takmaAd_.empty()) metin += "\n\nTakma ad: " + takmaAd_;
  return metin;
}

void kodYonetici::dongu(const BaglamPtr& baglam) {
  auto abonelik = baglam->BitinceCagir([this] {
    {
      std::lock_guard<std::mutex> k(kuyrukKilit_);
      dur_ = true;
    }
    kuyrukKosul_.notify_all();
  });
  for (;;) {
    Teklif teklif;
    {
      std::unique_lock<std::mutex> k(kuyrukKilit_);
      kuyrukKosul_.wait(k, [this] { return dur_ || !kanal_.empty(); });
      if (dur_) return;
      teklif = std::move(kanal_.front());
      kanal_.pop_front();
    }
    auto [pencereBaglami, iptal] = Baglam::Iptalli(baglam);
    std::string metin;
    {
      // Checked together with pencereIptal_: a pencere(false) either finds this window to close
      // or keeps it from being shown. An offer of the other kind than the present state is stale:
      // a code from before a drop, or a reason from before the next registration.
      std::lock_guard<std::mutex> k(adKilit_);
      if (!gizli_ && teklif.baglantiYok == baglantiYok_) {
        if (teklif.baglantiYok) teklif.deger = sorun_.empty() ? teklif.deger : sorun_;
        metin = teklif.baglantiYok ? teklif.deger : metinKilitli(teklif.deger);
        pencereIptal_ = iptal;
        ekrandaki_ = teklifMetniKilitli(teklif);
      }
    }
    if (metin.empty()) {
      iptal();
      continue;
    }
    const auto [secim, hata] = teklif.baglantiYok ? arayuz_->BaglantiYokGoster(pencereBaglami, metin)
                                                  : arayuz_->KodGoster(pencereBaglami, metin);
    {
      std::lock_guard<std::mutex> k(adKilit_);
      pencereIptal_ = nullptr;
      ekrandaki_.clear();
    }
    iptal();
    if (hata) {
      if (log_) log_->Uyari("kod penceresi gösterilemedi", {HataAlani(hata)});
      continue;
    }
    if (secim == ui::KodYenile) {
      std::function<void()> yeniKodIste;
      {
        std::lock_guard<std::mutex> k(adKilit_);
        yeniKodIste = yeniKodIste_;
      }
      if (yeniKodIste) yeniKodIste();
      continue;
    }
    if (secim == ui::KodKapat) break;
  }
  if (log_) log_->Bilgi("kullanıcı kod penceresini kapattı; uygulama kapatılıyor");
  IptalFn cikis;
  {
    std::lock_guard<std::mutex> k(adKilit_);
    cikis = cikis_;
  }
  if (cikis) cikis();
}

}  // namespace yorvel::ajan
