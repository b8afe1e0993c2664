/*
 * Fake UI for tests. It records each message, shown code, question and opened window under kilit_,
 * then calls OrtakOlaylar().Bildir so waiting tests wake. KodGoster and BaglantiYokGoster block
 * the caller in goster until the test queues an answer with Cevapla or the context ends.
 * PencereBekle and KapanmaBekle let the test follow that dialog opening and closing. Windows are
 * SahtePencere objects shared with the test, which the client reaches through a forwarding handle.
 */
#include "ortak/sahte_arayuz.h"

#include "ortak/olaylar.h"

namespace yorvel::test {

// After Kapat, status texts are refused with an error instead of being recorded.
Hata SahtePencere::Durum(std::string_view metin) {
  {
    std::lock_guard k(kilit_);
    if (kapandi_) return Hata::Yeni("pencere kapalı");
    durumlar_.emplace_back(metin);
  }
  OrtakOlaylar().Bildir();
  return {};
}

Hata SahtePencere::Kapat() {
  {
    std::lock_guard k(kilit_);
    // kapandi_ is set before the signal fires, so whoever the signal wakes already sees the window
    // closed.
    kapandi_ = true;
  }
  kesildi_->Ver();
  OrtakOlaylar().Bildir();
  return {};
}

SinyalPtr SahtePencere::Kesildi() {
  izlendi_ = true;
  OrtakOlaylar().Bildir();
  return kesildi_;
}

// Fires the signal without setting kapandi_, so Durum still records texts afterwards.
void SahtePencere::Kes() {
  kesildi_->Ver();
  OrtakOlaylar().Bildir();
}

bool SahtePencere::Kapandi() {
  std::lock_guard k(kilit_);
  return kapandi_;
}

std::vector<std::string> SahtePencere::Durumlar() {
  std::lock_guard k(kilit_);
  return durumlar_;
}

namespace {

// What the client holds: a handle that forwards to the window the test looks at.
class PencereTutamagi final : public ui::OturumPenceresi {
 public:
  // Both the handle and the test hold the same SahtePencere, so calls made through the handle are
  // visible to the test.
  explicit PencereTutamagi(std::shared_ptr<SahtePencere> p) : p_(std::move(p)) {}
  Hata Durum(std::string_view metin) override { return p_->Durum(metin); }
  Hata Kapat() override { return p_->Kapat(); }
  SinyalPtr Kesildi() override { return p_->Kesildi(); }

 private:
  std::shared_ptr<SahtePencere> p_;
};

}  // namespace

Hata SahteArayuz::Bilgi(std::string_view metin) {
  Hata h;
  {
    std::lock_guard k(kilit_);
    bilgiler_.emplace_back(metin);
    // bilgiHatasi_ is copied, not taken, so every later Bilgi returns the same error until it is
    // reset.
    h = bilgiHatasi_;
  }
  OrtakOlaylar().Bildir();
  return h;
}

std::pair<ui::KodSonucu, Hata> SahteArayuz::KodGoster(const BaglamPtr& baglam, std::string_view kod) {
  return goster(baglam, std::string(kod));
}

std::pair<ui::KodSonucu, Hata> SahteArayuz::BaglantiYokGoster(const BaglamPtr& baglam, std::string_view neden) {
  return goster(baglam, std::string(kBaglantiYok) + std::string(neden));
}

// Records the text and marks the dialog open, waking PencereBekle. A set kodHatasi_ is taken by
// exchange, so only this one call fails. Otherwise the call waits for a queued answer or the end
// of the context. An ended context wins over a waiting answer, and answers are used first-in,
// first-out.
std::pair<ui::KodSonucu, Hata> SahteArayuz::goster(const BaglamPtr& baglam, std::string kayit) {
  std::unique_lock k(kilit_);
  gosterilenler_.push_back(std::move(kayit));
  kodAcik_ = true;
  kosul_.notify_all();
  if (kodHatasi_) {
    kodAcik_ = false;
    return {ui::KodSecimYok, std::exchange(kodHatasi_, Hata())};
  }
  // The callback takes kilit_ before notifying. The waiter holds kilit_ except while it sleeps, so
  // the wake cannot fall between its check of Bitti and its sleep.
  auto abonelik = baglam->BitinceCagir([this] {
    std::lock_guard kk(kilit_);
    kosul_.notify_all();
  });
  kosul_.wait(k, [&] { return !cevaplar_.empty() || baglam->Bitti(); });
  kodAcik_ = false;
  kosul_.notify_all();
  if (baglam->Bitti()) return {ui::KodSecimYok, Hata()};
  const auto c = cevaplar_.front();
  cevaplar_.pop_front();
  return {c, Hata()};
}

ui::OnaySonucu SahteArayuz::Onay(const BaglamPtr& baglam, std::string_view soru) {
  OnayFn f;
  {
    std::lock_guard k(kilit_);
    sorular_.emplace_back(soru);
    sonSoruBaglami_ = baglam;
    // The callback is copied out under the lock and called without it, so one that blocks, like
    // CevapsizBekle, does not hold up the other fake calls. With no callback, the cevap value is
    // returned.
    f = onay_;
  }
  OrtakOlaylar().Bildir();
  return f ? f(baglam, soru) : cevap.load();
}

Beklenen<std::unique_ptr<ui::OturumPenceresi>> SahteArayuz::OturumAc(std::string_view baslik) {
  // With oturumAcilamaz set, opening fails before anything is recorded.
  if (oturumAcilamaz) return Hata::Yeni("sahte: pencere açılamadı");
  auto p = std::make_shared<SahtePencere>();
  std::function<void()> acilirken;
  {
    std::lock_guard k(kilit_);
    basliklar_.emplace_back(baslik);
    pencereler_.push_back(p);
    acilirken = acilirken_;
  }
  OrtakOlaylar().Bildir();
  // The acilirken hook runs after the window is recorded and announced, outside the lock.
  if (acilirken) acilirken();
  return std::unique_ptr<ui::OturumPenceresi>(std::make_unique<PencereTutamagi>(p));
}

void SahteArayuz::BilgiHatasiAyarla(Hata h) {
  std::lock_guard k(kilit_);
  bilgiHatasi_ = std::move(h);
}

void SahteArayuz::KodHatasiAyarla(Hata h) {
  std::lock_guard k(kilit_);
  kodHatasi_ = std::move(h);
}

void SahteArayuz::OnayAyarla(OnayFn f) {
  std::lock_guard k(kilit_);
  onay_ = std::move(f);
}

void SahteArayuz::AcilirkenAyarla(std::function<void()> f) {
  std::lock_guard k(kilit_);
  acilirken_ = std::move(f);
}

void SahteArayuz::Cevapla(ui::KodSonucu c) {
  std::lock_guard k(kilit_);
  cevaplar_.push_back(c);
  kosul_.notify_all();
}

bool SahteArayuz::PencereBekle(std::size_t n, std::chrono::milliseconds sure) {
  std::unique_lock k(kilit_);
  // True once at least n dialogs have been shown and one is open right now.
  return kosul_.wait_for(k, sure, [&] { return gosterilenler_.size() >= n && kodAcik_; });
}

bool SahteArayuz::KapanmaBekle() {
  std::unique_lock k(kilit_);
  return kosul_.wait_for(k, std::chrono::seconds(10), [&] { return !kodAcik_; });
}

std::vector<std::string> SahteArayuz::Bilgiler() {
  std::lock_guard k(kilit_);
  return bilgiler_;
}

std::vector<std::string> SahteArayuz::Gosterilenler() {
  std::lock_guard k(kilit_);
  return gosterilenler_;
}

std::vector<std::string> SahteArayuz::Sorular() {
  std::lock_guard k(kilit_);
  return sorular_;
}

BaglamPtr SahteArayuz::SonSoruBaglami() {
  std::lock_guard k(kilit_);
  return sonSoruBaglami_;
}

std::vector<std::string> SahteArayuz::Basliklar() {
  std::lock_guard k(kilit_);
  return basliklar_;
}

std::vector<std::shared_ptr<SahtePencere>> SahteArayuz::Pencereler() {
  std::lock_guard k(kilit_);
  return pencereler_;
}

// An OnayFn that never answers: it blocks until the context ends, then reports a timeout when the
// end was ErrSureDoldu, and OnayGosterilemedi for any other end.
ui::OnaySonucu CevapsizBekle(const BaglamPtr& baglam, std::string_view) {
  baglam->Bekle();
  return baglam->Neden().Ayni(ErrSureDoldu()) ? ui::OnayZamanAsimi : ui::OnayGosterilemedi;
}

}  // namespace yorvel::test
