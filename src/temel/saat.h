// The time the agent lives by: a steady clock for time limits and waits, and the wall clock for the
// times that records carry. The process runs on one real clock; a context carries the clock it
// was made on, so that a test can root a tree of contexts on a clock that moves only when told.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "temel/sinyal.h"

namespace yorvel {

class Saat {
 public:
  using An = std::chrono::steady_clock::time_point;
  using Sure = std::chrono::steady_clock::duration;
  using DuvarAni = std::chrono::system_clock::time_point;

  virtual ~Saat() = default;

  // The steady time: for limits and durations, never for records.
  virtual An Simdi() const = 0;
  // The wall-clock time: for records and dates, never for limits.
  virtual DuvarAni DuvarSimdi() const = 0;
  // Calls `f` once the steady time has reached `an`, on a thread of the clock's own and with no
  // lock held; `f` must be short, for it holds up the others that fall due.
  virtual void Zamanla(An an, std::function<void()> f) = 0;
  // Waits until `sure` has passed or `dur` is raised; true when the time passed (false at once
  // when `dur` already is raised, even for a wait of zero).
  virtual bool Bekle(const SinyalPtr& dur, Sure sure) = 0;
};

using SaatPtr = std::shared_ptr<Saat>;

// The process's real clock.
const SaatPtr& GercekSaat();

}  // namespace yorvel
