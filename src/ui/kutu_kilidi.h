// The lock that keeps one box of a kind on screen: a second caller waits for the first box to
// close, or gives up when its own context ends first.
#pragma once

#include <condition_variable>
#include <mutex>

#include "temel/baglam.h"

namespace yorvel::ui {

class KutuKilidi {
 public:
  // True once the lock is ours; false when `baglam` ended while waiting.
  [[nodiscard]] bool Al(const BaglamPtr& baglam);
  void Birak();

 private:
  std::mutex kilit_;
  std::condition_variable kosul_;
  bool dolu_ = false;
};

// Holds the lock for a scope once taken.
class KutuKilitTutucu {
 public:
  KutuKilitTutucu(KutuKilidi& k, const BaglamPtr& baglam) : kilit_(k), alindi_(k.Al(baglam)) {}
  ~KutuKilitTutucu() {
    if (alindi_) kilit_.Birak();
  }
  KutuKilitTutucu(const KutuKilitTutucu&) = delete;
  KutuKilitTutucu& operator=(const KutuKilitTutucu&) = delete;
  bool Alindi() const { return alindi_; }

 private:
  KutuKilidi& kilit_;
  bool alindi_;
};

// The two process-wide locks: consent questions, and access-code windows.
KutuKilidi& OnayKutusuKilidi();
KutuKilidi& KodPenceresiKilidi();

}  // namespace yorvel::ui
