/*
 * Builds the in-memory connection out of two frame queues: the agent reads from ajana and writes
 * to relaye, and the relay end does the opposite. Closing either side closes the whole Hat, so any
 * later read or write on either end fails. BellekTasima creates one Hat for each dial and queues
 * its relay end until a test calls Kabul. Kaydet then plays the relay's half of registration on
 * that end. Every change to a queue or to the dial state signals OrtakOlaylar.
 */
#include <array>

#include "ortak/hata_eslesme.h"
#include "protokol/base64.h"
#include "protokol/imza.h"
#include "sahte.h"

namespace yorvel::baglanti::test {

void Kuyruk::Koy(Cerceve c) {
  {
    std::lock_guard k(ic_->kilit);
    // A frame put after closing is dropped without an error.
    if (ic_->kapali) return;
    ic_->cerceveler.push_back(std::move(c));
  }
  ic_->kosul.notify_all();
  OrtakOlaylar().Bildir();
}

Beklenen<Cerceve> Kuyruk::Al(const BaglamPtr& baglam, std::chrono::nanoseconds enCok) {
  auto abonelik = baglam->BitinceCagir([ic = ic_] {
    { std::lock_guard k(ic->kilit); }
    ic->kosul.notify_all();
  });
  std::unique_lock k(ic_->kilit);
  // The wait returns when a frame arrives, the queue is closed, the context ends, or enCok passes.
  ic_->kosul.wait_for(k, enCok, [&] { return !ic_->cerceveler.empty() || ic_->kapali || baglam->Bitti(); });
  // Frames queued before Kapat are still handed out before the closed error is returned.
  if (!ic_->cerceveler.empty()) {
    Cerceve c = std::move(ic_->cerceveler.front());
    ic_->cerceveler.pop_front();
    return c;
  }
  if (ic_->kapali) return Hata::Yeni("bellek: bağlantı kapandı");
  if (baglam->Bitti()) return Hata::Sar("bellek: ", baglam->Neden());
  return Hata::Yeni("bellek: zaman aşımı");
}

void Kuyruk::Kapat() {
  {
    std::lock_guard k(ic_->kilit);
    ic_->kapali = true;
  }
  ic_->kosul.notify_all();
  OrtakOlaylar().Bildir();
}

bool Kuyruk::Kapali() {
  std::lock_guard k(ic_->kilit);
  return ic_->kapali;
}

bool Kuyruk::Bos() {
  std::lock_guard k(ic_->kilit);
  return ic_->cerceveler.empty();
}

void Hat::Kapat() {
  kapandi = true;
  ajana.Kapat();
  relaye.Kapat();
}

void Hat::YazildiAyarla(YazildiFn f) {
  std::lock_guard k(kilit_);
  yazildi_ = std::move(f);
}

void Hat::YazmaHatasiAyarla(YazmaHatasiFn f) {
  std::lock_guard k(kilit_);
  yazmaHatasi_ = std::move(f);
}

std::pair<Hat::YazildiFn, Hat::YazmaHatasiFn> Hat::Kancalar() {
  std::lock_guard k(kilit_);
  return {yazildi_, yazmaHatasi_};
}

Beklenen<Cerceve> BellekBaglanti::Oku(const BaglamPtr& baglam) {
  // With a 24-hour limit, a read in practice ends only through a frame, a close, or the end of the
  // context.
  auto c = hat_->ajana.Al(baglam, std::chrono::hours(24));
  if (!c) {
    hat_->Kapat();  // an aborted read breaks the connection
    return c.hata();
  }
  const std::size_t sinir = sinir_;
  // A limit of 0 means there is no limit.
  if (sinir != 0 && c->veri.size() > sinir) {
    hat_->Kapat();
    return Hata::Yeni("bellek: mesaj çok büyük");
  }
  return c;
}

Hata BellekBaglanti::Yaz(const BaglamPtr& baglam, std::string_view veri) {
  // Once the line is closed, a write fails before any hook runs.
  if (hat_->kapandi) return Hata::Yeni("bellek: bağlantı kapandı");
  if (baglam->Bitti()) {
    hat_->Kapat();
    return Hata::Sar("bellek: ", baglam->Neden());
  }
  std::string metin(veri);
  // The hooks are copied under the lock and called outside it, so a hook can call YazildiAyarla
  // without deadlocking.
  auto [yazildi, yazmaHatasi] = hat_->Kancalar();
  if (yazmaHatasi) {
    if (Hata h = yazmaHatasi(metin)) {
      hat_->Kapat();
      return h;
    }
  }
  hat_->relaye.Koy(Cerceve{CerceveTipi::Metin, metin});
  // By the time this runs the frame is already queued, so the hook can see it from the relay end.
  if (yazildi) yazildi(metin);
  return {};
}

protokol::MesajPtr RelayUcu::Al() {
  auto c = hat_->relaye.Al(Baglam::Arka(), kUzun);
  if (!c) {
    ADD_FAILURE() << "ajandan mesaj gelmedi: " << c.hata().Metin();
    return nullptr;
  }
  auto m = protokol::Coz(c->veri);
  if (!m) {
    ADD_FAILURE() << "ajanın mesajı çözülemedi: " << m.hata().Metin();
    return nullptr;
  }
  return std::move(*m);
}

void RelayUcu::Gonder(const protokol::Mesaj& m) {
  auto p = protokol::Paketle(&m);
  ASSERT_TAMAM(p);
  hat_->ajana.Koy(Cerceve{CerceveTipi::Metin, *p});
}

void RelayUcu::GonderHam(std::string veri, CerceveTipi tip) { hat_->ajana.Koy(Cerceve{tip, std::move(veri)}); }

bool RelayUcu::KapanmasiniBekle() {
  return OrtakOlaylar().Bekle([this] { return hat_->kapandi.load(); });
}

Beklenen<BaglantiPtr> BellekTasima::Bagla(const BaglamPtr& baglam, std::string_view url) {
  std::shared_ptr<Hat> hat;
  {
    std::lock_guard k(kilit_);
    // Every dial is counted and its address recorded, including dials that are made to fail.
    ++arama_;
    adresler_.emplace_back(url);
    if (basarisiz_ > 0) {
      --basarisiz_;
      OrtakOlaylar().Bildir();
      return Hata::Yeni("bellek: bağlantı reddedildi");
    }
    if (baglam->Bitti()) return Hata::Sar("bellek: ", baglam->Neden());
    hat = std::make_shared<Hat>();
    bekleyen_.push_back(std::make_shared<RelayUcu>(hat));
  }
  kosul_.notify_all();
  OrtakOlaylar().Bildir();
  return BaglantiPtr(std::make_shared<BellekBaglanti>(hat));
}

std::shared_ptr<RelayUcu> BellekTasima::Kabul() {
  std::unique_lock k(kilit_);
  // Waits up to kUzun for a dial.
  if (!kosul_.wait_for(k, kUzun, [this] { return !bekleyen_.empty(); })) {
    ADD_FAILURE() << "ajan bağlanmadı";
    return nullptr;
  }
  auto r = bekleyen_.front();
  bekleyen_.pop_front();
  return r;
}

void BellekTasima::Basarisiz(int n) {
  std::lock_guard k(kilit_);
  basarisiz_ = n;
}

int BellekTasima::AramaSayisi() {
  std::lock_guard k(kilit_);
  return arama_;
}

std::vector<std::string> BellekTasima::Adresler() {
  std::lock_guard k(kilit_);
  return adresler_;
}

// Follows the registration order: wait for Kayit, send a challenge with a fresh 32-byte nonce,
// wait for Imza, check it, and answer with KayitOk.
std::unique_ptr<protokol::Kayit> Kaydet(RelayUcu& relay, const std::string& host, const std::string& kod,
                                        const std::string& takmaAd) {
  auto kayit = relay.Bekle<protokol::Kayit>();
  if (!kayit) return nullptr;
  std::array<std::uint8_t, 32> nonce{};
  // A false result from RastgeleDoldur means the nonce was filled.
  EXPECT_FALSE(protokol::RastgeleDoldur(nonce));
  protokol::Meydan meydan;
  meydan.Nonce = protokol::Base64Kodla(nonce);
  meydan.Zaman = "2026-12-16T12:00:00Z ";  // signed byte for byte, trailing blank included
  relay.Gonder(meydan);
  auto imza = relay.Bekle<protokol::Imza>();
  if (!imza) return nullptr;
  auto genel = protokol::PubkeyCoz(kayit->Pubkey);
  EXPECT_TRUE(genel);
  if (genel) {
    // The challenge is rebuilt from the nonce, host and time sent, so the check passes only if the
    // agent signed exactly these values.
    EXPECT_TRUE(protokol::ImzaDogrula(*genel, protokol::MeydanMesaji(nonce, host, meydan.Zaman), imza->Imza))
        << "imza relay'in gördüğü host ile doğrulanmalı";
  }
  protokol::KayitOk ok;
  ok.Kod = kod;
  ok.TakmaAd = takmaAd;
  relay.Gonder(ok);
  return kayit;
}

}  // namespace yorvel::baglanti::test
