/*
 * One mutex guards a flag, a condition variable for waiters and a numbered map of callbacks. Ver
 * sets the flag once and runs the removed callbacks after unlocking, in subscription order.
 */
#include "temel/sinyal.h"

#include <vector>

namespace yorvel {

bool Sinyal::Ver() {
  std::map<std::uint64_t, std::function<void()>> cagrilar;
  {
    std::lock_guard<std::mutex> k(kilit_);
    if (verildi_) return false;
    verildi_ = true;
    // Taking the callbacks out lets them run without the lock, so one may itself use this signal.
    cagrilar.swap(cagrilar_);
  }
  kosul_.notify_all();
  for (auto& [no, f] : cagrilar) f();
  return true;
}

bool Sinyal::Verildi() const {
  std::lock_guard<std::mutex> k(kilit_);
  return verildi_;
}

bool Sinyal::Bekle(std::chrono::steady_clock::duration sure) const {
  std::unique_lock<std::mutex> k(kilit_);
  return kosul_.wait_for(k, sure, [this] { return verildi_; });
}

void Sinyal::Bekle() const {
  std::unique_lock<std::mutex> k(kilit_);
  kosul_.wait(k, [this] { return verildi_; });
}

Sinyal::Abonelik Sinyal::VerilinceCagir(std::function<void()> f) {
  std::uint64_t no = 0;
  {
    std::lock_guard<std::mutex> k(kilit_);
    if (!verildi_) {
      no = sonrakiNo_++;
      cagrilar_.emplace(no, std::move(f));
    }
  }
  // Numbers start at 1, so 0 means the signal was already raised; f was never moved and is called
  // here.
  if (no == 0) {
    f();
    return {};
  }
  return Abonelik(weak_from_this(), no);
}

Sinyal::Abonelik& Sinyal::Abonelik::operator=(Abonelik&& o) noexcept {
  if (this != &o) {
    Birak();
    sinyal_ = std::move(o.sinyal_);
    no_ = o.no_;
    o.no_ = 0;
  }
  return *this;
}

void Sinyal::Abonelik::Birak() {
  if (no_ == 0) return;
  if (auto s = sinyal_.lock()) {
    // Declared before the lock guard so the removed callback, and whatever it captures, is
    // destroyed after unlocking.
    std::function<void()> cikan;  // destroyed after the lock is released
    std::lock_guard<std::mutex> k(s->kilit_);
    auto it = s->cagrilar_.find(no_);
    if (it != s->cagrilar_.end()) {
      cikan = std::move(it->second);
      s->cagrilar_.erase(it);
    }
  }
  no_ = 0;
}

bool HerhangiBiriniBekle(std::initializer_list<SinyalPtr> sinyaller,
                         std::chrono::steady_clock::duration sure) {
  auto ortak = Sinyal::Yeni();
  std::vector<Sinyal::Abonelik> abonelikler;
  abonelikler.reserve(sinyaller.size());
  for (const auto& s : sinyaller) {
    // Null signals are skipped. An already raised signal raises ortak at once, and the
    // subscriptions are dropped on return.
    if (s) abonelikler.push_back(s->VerilinceCagir([ortak] { ortak->Ver(); }));
  }
  return ortak->Bekle(sure);
}

}  // namespace yorvel
