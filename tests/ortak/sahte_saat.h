// A clock for tests that moves only when the test moves it: deadlines of contexts rooted on it
// and waits on it are met by Ilerlet, never by real time passing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

#include "temel/saat.h"

namespace yorvel::test {

class SahteSaat final : public Saat {
 public:
  An Simdi() const override;
  DuvarAni DuvarSimdi() const override;
  void Zamanla(An an, std::function<void()> f) override;
  bool Bekle(const SinyalPtr& dur, Sure sure) override;

  // Moves both times on by `sure`, calling what falls due on the way, in time order, on this
  // thread.
  void Ilerlet(Sure sure);
  // Sets the wall-clock time without moving the steady time.
  void DuvarAyarla(DuvarAni an);

  // Every wait asked for, and every time limit set (as its distance from the time it was set).
  std::vector<Sure> Beklemeler() const;
  std::vector<Sure> Sureler() const;
  // Waits, in real time (a minute at most), until `n` waits have been asked for in all, or until a
  // limit of `sure` has been set `n` times in all; false when that does not happen.
  bool BeklemeyiBekle(std::size_t n) const;
  bool SureyiBekle(Sure sure, std::size_t n = 1) const;

  // When set, a wait passes at once: the clock moves on by it (what falls due meanwhile is
  // called). Otherwise a wait lasts until Ilerlet reaches its end or `dur` is raised.
  std::atomic<bool> beklemelerKendiGecer{false};

 private:
  template <typename Kosul>
  bool gercekZamandaBekle(Kosul kosul) const;

  mutable std::mutex kilit_;
  mutable std::condition_variable degisti_;
  An an_ = An{} + std::chrono::hours(24);
  DuvarAni duvar_ = std::chrono::system_clock::from_time_t(1800000000);
  std::multimap<An, std::function<void()>> zamanlananlar_;
  std::vector<Sure> beklemeler_;
  std::vector<Sure> sureler_;
};

}  // namespace yorvel::test
