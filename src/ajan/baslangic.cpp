#include "ajan/baslangic.h"

#include <memory>

#include "ajan/bayraklar.h"
#include "ajan/calisan_surum.h"
#include "ajan/kod_yonetici.h"
#include "ajan/kur.h"
#include "ajan/kurulum_anahtari.h"
#include "ajan/relay_guvenli.h"
#include "ajan/sinyal_izleyici.h"
#include "ajan/sistem.h"
#include "ajan/surum.h"
#include "ajan/tek_ornek.h"
#include "ajan/yetenekler.h"
#include "anahtar/anahtar.h"
#include "baglanti/istemci.h"
#include "protokol/kurallar.h"
#include "temel/cikti.h"
#include "temel/gunluk.h"
#include "ui/yerel_arayuz.h"

namespace yorvel::ajan {

namespace {

void hataSatiri(const std::string& metin) { (void)AkisaYaz(Akis::HataAkisi, metin + "\n"); }

// The agent proper, once the single-instance lock is ours (steps after the lock).
int ajaniCalistir(const Secenekler& s, const std::string& dizin, const GunlukcuPtr& log,
                  const std::function<void()>& birak) {
  // The process context ends on the interrupt or termination signal, or by the presenter's close.
  // The watcher starts first, so that every later thread inherits the blocked signals and a signal
  // that comes while the keys load ends the agent in order once it runs.
  auto [surec, dur] = Baglam::Iptalli(Baglam::Arka());
  auto izleyici = sinyalleriIzle(dur);

  calisanSurumYaz(dizin);

  std::shared_ptr<const anahtar::Anahtarlik> anahtarlik;
  if (s.yeniKod) {
    // The old key is about to go: one that cannot be read (its protection secret lost, say) is
    // replaced like any other, and said so.
    if (auto eski = anahtar::Yukle(dizin); !eski) {
      log->Uyari("eski anahtar okunamadı; yenisiyle değiştiriliyor", {HataAlani(eski.hata())});
    }
    auto yeni = anahtar::Yenile(dizin);
    if (!yeni) {
      log->Hatali("anahtar yenilenemedi", {HataAlani(yeni.hata())});
      return 1;
    }
    anahtarlik = *yeni;
    // A setup key protected under the same lost secret would fail every registration: it goes, and
    // the user enters it again with --kur.
    if (auto ozet = anahtarlik->KurulumAnahtariOzeti(); !ozet && anahtar::AcilamazAnahtar(ozet.hata())) {
      log->Uyari("kurulum anahtarı açılamıyor; silindi (yeniden girmek için --kur)", {HataAlani(ozet.hata())});
      (void)anahtarlik->KurulumAnahtariKaydet("");
    }
  } else {
    auto halka = anahtar::Yukle(dizin);
    if (!halka) {
      log->Hatali("anahtar yüklenemedi", {HataAlani(halka.hata())});
      return 1;
    }
    anahtarlik = *halka;
  }
  if (!s.anahtarDosya.empty()) {
    auto kurulumAnahtari = dosyadanAnahtar(s.anahtarDosya);
    if (!kurulumAnahtari) {
      log->Hatali("kurulum anahtarı okunamadı", {HataAlani(kurulumAnahtari.hata())});
      return 1;
    }
    auto ozet = anahtarlik->KurulumAnahtariKaydet(*kurulumAnahtari);
    if (!ozet) {
      log->Hatali("kurulum anahtarı kaydedilemedi", {HataAlani(ozet.hata())});
      return 1;
    }
  }

  ui::ArayuzPtr arayuz = ui::YerelArayuz();
  auto [yetenekler, ui] = yetenekleriBelirle(arayuz.get());
  log->Bilgi("başlatılıyor", {Alan("surum", Surum()), Alan("platform", PlatformMetni()), Alan("ui", ui),
                              Alan("yetenekler", yetenekler)});

  auto sunucu = yeniKodYonetici(arayuz, s.kod, log);
  std::weak_ptr<kodYonetici> zayif = sunucu;
  baglanti::Yapilandirma yap;
  yap.RelayURL = s.relay;
  yap.Anahtarlik = anahtarlik;
  yap.Arayuz = arayuz;
  yap.Platform = std::string(PlatformMetni());
  yap.Ad = cihazAdi();
  yap.Surum = std::string(Surum());
  yap.Yetenekler = yetenekler;
  yap.UI = ui;
  yap.IcAgIzin = s.icAgIzin;
  yap.KodGeldi = [zayif](const std::string& kod) {
    if (auto k = zayif.lock()) k->kodGeldi(kod);
  };
  yap.KodPencere = [zayif](bool goster) {
    if (auto k = zayif.lock()) k->pencere(goster);
  };
  yap.BaglantiSorunu = [zayif](const std::string& neden, bool koptu) {
    if (auto k = zayif.lock()) k->baglantiSorunu(neden, koptu);
  };
  yap.Gunlukcu = log;
  yap.TakmaAd = s.takmaAd;
  yap.TakmaAdSil = s.takmaAdSil;
  yap.TakmaAdGeldi = [zayif](const std::string& ad) {
    if (auto k = zayif.lock()) k->takmaAdGeldi(ad);
  };
  yap.TakmaAdSonuc = [zayif](const protokol::TakmaAdSonuc& sonuc) {
    if (auto k = zayif.lock()) k->takmaAdSonuc(sonuc);
  };
  auto istemci = baglanti::Istemci::Yeni(std::move(yap));
  std::weak_ptr<baglanti::Istemci> zayifIstemci = istemci;
  sunucu->istemciAta([zayifIstemci] {
    if (auto i = zayifIstemci.lock()) i->YeniKodIste();
  });
  sunucu->cikisAta(dur);

  sunucu->baslat(surec);
  tekOrnekDinle(surec, [zayif] {
    if (auto k = zayif.lock()) k->yenidenGoster();
  });

  const Hata sonuc = istemci->Calistir(surec);
  if (!sonuc || sonuc.Ayni(ErrIptal()) || sonuc.Ayni(surec->Neden())) {
    log->Bilgi("kapatılıyor");
  } else if (sonuc.Ayni(baglanti::ErrGuncellemeGerekli())) {
    log->Uyari("istemci güncellenmeli; kapatılıyor");
  } else {
    log->Hatali("beklenmeyen çıkış", {HataAlani(sonuc)});
    dur();  // lets the presenter and the listener wind down; the lock is left to the system
    return 1;
  }
  dur();
  birak();
  return 0;
}

}  // namespace

int ajanCalistir(const std::vector<std::string>& argumanlar) {
  const Ayristirma a = SecenekleriAyristir(argumanlar);
  if (a.durum == Ayristirma::Yardim) {
    (void)AkisaYaz(Akis::HataAkisi, KullanimMetni());
    return 0;
  }
  if (a.durum == Ayristirma::Hatali) {
    (void)AkisaYaz(Akis::HataAkisi, a.hata + "\n" + KullanimMetni());
    return 2;
  }
  const Secenekler& s = a.secenekler;

  if (Hata h = relayGuvenli(s.relay)) {
    hataSatiri("yorvel: " + h.Metin());
    return 2;
  }
  if (!s.takmaAd.empty() && s.takmaAdSil) {
    hataSatiri("--takma-ad ve --takma-ad-sil birlikte verilemez");
    return 2;
  }
  if (!s.takmaAd.empty() && !protokol::TakmaAdNormalize(s.takmaAd)) {
    hataSatiri("geçersiz takma ad (4-20 harf/rakam, boşluk ve işaret yok): " + s.takmaAd);
    return 2;
  }
  if (s.surum) {
    (void)AkisaYaz(Akis::Cikti, "yorvel " + std::string(Surum()) + "\n");
    return 0;
  }

  dpiAyarla();
  GunlukcuPtr log = Gunlukcu::StandartHataya();

  auto dizin = anahtar::VarsayilanDizin();
  if (!dizin) {
    log->Hatali("anahtar dizini belirlenemedi", {HataAlani(dizin.hata())});
    return 1;
  }

  if (s.kur) {
    if (Hata h = kurulumuTamamla(*dizin, s.anahtarDosya, s.otomatikBaslat, log.get())) {
      log->Hatali("kurulum başarısız", {HataAlani(h)});
      return 1;
    }
    return 0;
  }

  TekOrnekKilidi kilit = tekOrnekKilitle();
  if (kilit.hata) {
    log->Hatali("tek örnek kilidi alınamadı", {HataAlani(kilit.hata)});
    return 1;
  }
  if (kilit.baskaOrnekVar) {
    const Hata uyandirma = tekOrnekUyandir();
    const std::string uyusmazlik = surumUyusmazligiMetni(*dizin);
    ui::ArayuzPtr arayuz = ui::YerelArayuz();
    return ikinciOrnekBildir(arayuz.get(), log.get(), uyandirma, uyusmazlik, birakilanBayraklar(s));
  }
  return ajaniCalistir(s, *dizin, log, kilit.birak);
}

}  // namespace yorvel::ajan
