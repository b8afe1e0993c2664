#include "ui/kutu_kilidi.h"

namespace yorvel::ui {

bool KutuKilidi::Al(const BaglamPtr& baglam) {
  // The context's end wakes the waiters; taking the mutex first means no wake-up is lost.
  auto abonelik = baglam->BitinceCagir([this] {
    std::lock_guard<std::mutex> k(kilit_);
    kosul_.notify_all();
  });
  std::unique_lock<std::mutex> k(kilit_);
  kosul_.wait(k, [&] { return !dolu_ || baglam->Bitti(); });
  if (dolu_) return false;
  dolu_ = true;
  return true;
}

void KutuKilidi::Birak() {
  {
    std::lock_guard<std::mutex> k(kilit_);
    dolu_ = false;
  }
  kosul_.notify_all();
}

KutuKilidi& OnayKutusuKilidi() {
  static KutuKilidi kilit;
  return kilit;
}

KutuKilidi& KodPenceresiKilidi() {
  static KutuKilidi kilit;
  return kilit;
}

}  // namespace yorvel::ui
