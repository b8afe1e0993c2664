/*
 * Implements the test clock whose steady time moves only through Ilerlet or a self-passing wait.
 * Zamanla and Bekle record each limit or wait and then either run or queue a callback keyed by its
 * due time, or block until time reaches the end or the stop signal is raised. Every change
 * notifies one condition variable, which BeklemeyiBekle and SureyiBekle wait on in real time.
 */
#include "ortak/sahte_saat.h"

#include <algorithm>

namespace yorvel::test {

Saat::An SahteSaat::Simdi() const {
  std::lock_guard k(kilit_);
  return an_;
}

Saat::DuvarAni SahteSaat::DuvarSimdi() const {
  std::lock_guard k(kilit_);
  return duvar_;
}

void SahteSaat::Zamanla(An an, std::function<void()> f) {
  bool simdi = false;
  {
    std::lock_guard k(kilit_);
    // The distance is recorded before the check, so a limit already reached shows in Sureler as
    // zero or negative.
    sureler_.push_back(an - an_);
    if (an <= an_) {
      simdi = true;
    } else {
      zamanlananlar_.emplace(an, std::move(f));
    }
  }
  degisti_.notify_all();
  // A callback already due runs at once, outside the lock, on the caller's thread.
  if (simdi) f();
}

bool SahteSaat::Bekle(const SinyalPtr& dur, Sure sure) {
  An son;
  {
    std::lock_guard k(kilit_);
    beklemeler_.push_back(sure);
    son = an_ + sure;
  }
  degisti_.notify_all();
  if (dur->Verildi()) return false;
  // A zero or negative wait counts as passed, though it is still recorded in Beklemeler.
  if (sure <= Sure::zero()) return true;
  if (beklemelerKendiGecer) {
    Ilerlet(sure);
    return !dur->Verildi();
  }
  // The signal's call takes the lock; it is made before the lock is held here, or later from
  // whichever thread raises the signal.
  auto abone = dur->VerilinceCagir([this] {
    { std::lock_guard k(kilit_); }
    degisti_.notify_all();
  });
  std::unique_lock k(kilit_);
  degisti_.wait(k, [&] { return an_ >= son || dur->Verildi(); });
  k.unlock();
  return !dur->Verildi();
}

void SahteSaat::Ilerlet(Sure sure) {
  std::unique_lock k(kilit_);
  const An hedef = an_ + sure;
  duvar_ += std::chrono::duration_cast<DuvarAni::duration>(sure);
  while (!zamanlananlar_.empty() && zamanlananlar_.begin()->first <= hedef) {
    auto ilk = zamanlananlar_.begin();
    // Time steps to each callback's due time before it runs, so inside it Simdi equals that
    // deadline; max keeps time from going back.
    an_ = std::max(an_, ilk->first);
    std::function<void()> f = std::move(ilk->second);
    zamanlananlar_.erase(ilk);
    // The lock is dropped around the callback so it may call Zamanla, Simdi or Ilerlet itself; the
    // map is rechecked afterwards, so callbacks it added that fall due by hedef run in this same
    // call.
    k.unlock();
    degisti_.notify_all();
    f();
    k.lock();
  }
  an_ = hedef;
  k.unlock();
  degisti_.notify_all();
}

void SahteSaat::DuvarAyarla(DuvarAni an) {
  std::lock_guard k(kilit_);
  duvar_ = an;
}

std::vector<Saat::Sure> SahteSaat::Beklemeler() const {
  std::lock_guard k(kilit_);
  return beklemeler_;
}

std::vector<Saat::Sure> SahteSaat::Sureler() const {
  std::lock_guard k(kilit_);
  return sureler_;
}

template <typename Kosul>
bool SahteSaat::gercekZamandaBekle(Kosul kosul) const {
  std::unique_lock k(kilit_);
  return degisti_.wait_for(k, std::chrono::minutes(1), kosul);
}

bool SahteSaat::BeklemeyiBekle(std::size_t n) const {
  return gercekZamandaBekle([&] { return beklemeler_.size() >= n; });
}

bool SahteSaat::SureyiBekle(Sure sure, std::size_t n) const {
  return gercekZamandaBekle(
      [&] { return static_cast<std::size_t>(std::count(sureler_.begin(), sureler_.end(), sure)) >= n; });
}

}  // namespace yorvel::test
