#include "temel/baglam.h"

#include <condition_variable>
#include <map>
#include <thread>

namespace yorvel {

const Hata& ErrIptal() {
  static const Hata h = Hata::Yeni("baglam: iptal edildi");
  return h;
}

const Hata& ErrSureDoldu() {
  static const Hata h = Hata::Yeni("baglam: süre doldu");
  return h;
}

// One thread for the whole process ends contexts at their deadlines. It is started on first use and
// lives as long as the process.
class Zamanlayici {
 public:
  static Zamanlayici& Tek() {
    static Zamanlayici* z = new Zamanlayici();  // never destroyed: the thread outlives statics
    return *z;
  }

  void Ekle(Baglam::Saat::time_point an, std::weak_ptr<Baglam> b) {
    {
      std::lock_guard<std::mutex> k(kilit_);
      bekleyenler_.emplace(an, std::move(b));
    }
    kosul_.notify_one();
  }

 private:
  Zamanlayici() { std::thread([this] { dongu(); }).detach(); }

  void dongu() {
    std::unique_lock<std::mutex> k(kilit_);
    for (;;) {
      if (bekleyenler_.empty()) {
        kosul_.wait(k);
        continue;
      }
      auto ilk = bekleyenler_.begin();
      if (Baglam::Saat::now() < ilk->first) {
        kosul_.wait_until(k, ilk->first);
        continue;
      }
      std::weak_ptr<Baglam> zayif = std::move(ilk->second);
      bekleyenler_.erase(ilk);
      k.unlock();
      if (auto b = zayif.lock()) b->bitir(ErrSureDoldu());
      k.lock();
    }
  }

  std::mutex kilit_;
  std::condition_variable kosul_;
  std::multimap<Baglam::Saat::time_point, std::weak_ptr<Baglam>> bekleyenler_;
};

BaglamPtr Baglam::Arka() { return std::make_shared<Baglam>(); }

std::pair<BaglamPtr, IptalFn> Baglam::Iptalli(const BaglamPtr& ust) { return cocuk(ust, std::nullopt); }

std::pair<BaglamPtr, IptalFn> Baglam::Sureli(const BaglamPtr& ust, Saat::duration sure) {
  return cocuk(ust, Saat::now() + sure);
}

std::pair<BaglamPtr, IptalFn> Baglam::SonTarihli(const BaglamPtr& ust, Saat::time_point son) {
  return cocuk(ust, son);
}

std::pair<BaglamPtr, IptalFn> Baglam::cocuk(const BaglamPtr& ust, std::optional<Saat::time_point> son) {
  auto c = std::make_shared<Baglam>();
  c->ust_ = ust;
  c->sonTarih_ = son;
  if (ust && ust->sonTarih_ && (!son || *ust->sonTarih_ < *son)) c->sonTarih_ = ust->sonTarih_;

  Hata ustNeden;
  if (ust) {
    std::lock_guard<std::mutex> k(ust->kilit_);
    if (ust->neden_) {
      ustNeden = ust->neden_;
    } else {
      if (ust->cocuklar_.size() >= 32) {  // drop children that are gone
        std::erase_if(ust->cocuklar_, [](const std::weak_ptr<Baglam>& w) { return w.expired(); });
      }
      ust->cocuklar_.push_back(c);
    }
  }
  if (ustNeden) {
    c->bitir(ustNeden);
  } else if (c->sonTarih_) {
    if (*c->sonTarih_ <= Saat::now()) {
      c->bitir(ErrSureDoldu());
    } else {
      Zamanlayici::Tek().Ekle(*c->sonTarih_, c);
    }
  }
  std::weak_ptr<Baglam> zayif = c;
  IptalFn iptal = [zayif] {
    if (auto b = zayif.lock()) b->bitir(ErrIptal());
  };
  return {c, iptal};
}

Hata Baglam::Neden() const {
  std::lock_guard<std::mutex> k(kilit_);
  return neden_;
}

std::optional<Baglam::Saat::duration> Baglam::Kalan() const {
  if (!sonTarih_) return std::nullopt;
  auto kalan = *sonTarih_ - Saat::now();
  return kalan < Saat::duration::zero() ? Saat::duration::zero() : kalan;
}

void Baglam::bitir(const Hata& neden) {
  std::vector<std::weak_ptr<Baglam>> cocuklar;
  {
    std::lock_guard<std::mutex> k(kilit_);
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
