/*
 * Implements the cancellation tree. A child copies its parent's clock, keeps the earlier of the
 * two deadlines, and registers as a weak child under the parent's lock, so bitir on a parent ends
 * every still-live child with the same reason. Deadline jobs and cancel functions hold only weak
 * pointers, so they never keep a context alive.
 */
#include "temel/baglam.h"


namespace yorvel {

const Hata& ErrIptal() {
  // Function-local static: each call returns the same instance, so a reason can be recognised by
  // identity.
  static const Hata h = Hata::Yeni("baglam: iptal edildi");
  return h;
}

const Hata& ErrSureDoldu() {
  static const Hata h = Hata::Yeni("baglam: süre doldu");
  return h;
}

BaglamPtr Baglam::Arka(SaatPtr saat) {
  auto b = std::make_shared<Baglam>();
  if (saat) b->saat_ = std::move(saat);
  return b;
}

std::pair<BaglamPtr, IptalFn> Baglam::Iptalli(const BaglamPtr& ust) { return cocuk(ust, std::nullopt); }

std::pair<BaglamPtr, IptalFn> Baglam::Sureli(const BaglamPtr& ust, Sure sure) {
  // With no parent, the deadline is counted from the real clock.
  return cocuk(ust, (ust ? ust->saat_ : GercekSaat())->Simdi() + sure);
}

std::pair<BaglamPtr, IptalFn> Baglam::cocuk(const BaglamPtr& ust, std::optional<An> son) {
  auto c = std::make_shared<Baglam>();
  if (ust) c->saat_ = ust->saat_;
  c->ust_ = ust;
  c->sonTarih_ = son;
  // Example: a parent deadline of 10 s and an asked-for 15 s give the child 10 s. An Iptalli child
  // (no deadline of its own) inherits the parent's deadline.
  if (ust && ust->sonTarih_ && (!son || *ust->sonTarih_ < *son)) c->sonTarih_ = ust->sonTarih_;

  Hata ustNeden;
  if (ust) {
    std::lock_guard<std::mutex> k(ust->kilit_);
    // A parent that has already ended does not register the child; the child is ended with the
    // parent's reason just below.
    if (ust->neden_) {
      ustNeden = ust->neden_;
    } else {
      // Expired entries are pruned only once the list reaches 32, which stops short-lived children
      // from growing it without bound.
      if (ust->cocuklar_.size() >= 32) {  // drop children that are gone
        std::erase_if(ust->cocuklar_, [](const std::weak_ptr<Baglam>& w) { return w.expired(); });
      }
      ust->cocuklar_.push_back(c);
    }
  }
  std::weak_ptr<Baglam> zayif = c;
  if (ustNeden) {
    c->bitir(ustNeden);
  } else if (c->sonTarih_) {
    if (*c->sonTarih_ <= c->saat_->Simdi()) {
      c->bitir(ErrSureDoldu());
    } else {
      c->saat_->Zamanla(*c->sonTarih_, [zayif] {
        if (auto b = zayif.lock()) b->bitir(ErrSureDoldu());
      });
    }
  }
  IptalFn iptal = [zayif] {
    if (auto b = zayif.lock()) b->bitir(ErrIptal());
  };
  return {c, iptal};
}

Hata Baglam::Neden() const {
  std::lock_guard<std::mutex> k(kilit_);
  return neden_;
}

std::optional<Baglam::Sure> Baglam::Kalan() const {
  if (!sonTarih_) return std::nullopt;
  auto kalan = *sonTarih_ - saat_->Simdi();
  return kalan < Sure::zero() ? Sure::zero() : kalan;
}

void Baglam::bitir(const Hata& neden) {
  std::vector<std::weak_ptr<Baglam>> cocuklar;
  {
    std::lock_guard<std::mutex> k(kilit_);
    // Only the first reason is kept, and later calls do nothing. The children are swapped out so
    // the recursion below runs without this lock held.
    if (neden_) return;
    neden_ = neden;
    cocuklar.swap(cocuklar_);
  }
  bitis_->Ver();
  for (auto& w : cocuklar) {
    if (auto c = w.lock()) c->bitir(neden);
  }
}

}  // namespace yorvel
