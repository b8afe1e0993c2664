// Waiting in tests for something another thread does: every fake calls Bildir after a change, and
// a test waits with Bekle until its condition holds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace yorvel::test {

// Upper bound of every wait in the tests; reached only when something is broken.
inline constexpr std::chrono::seconds kUzunBekleme{10};

class Olaylar {
 public:
  void Bildir();
  // Waits until `kosul` holds; false after `enCok`. The condition is also looked at every 20 ms,
  // for state that changes without a Bildir.
  bool Bekle(const std::function<bool()>& kosul, std::chrono::nanoseconds enCok = kUzunBekleme);

 private:
  std::mutex kilit_;
  std::condition_variable kosul_;
  std::uint64_t sayac_ = 0;
};

// The one the common fakes tell of their changes.
Olaylar& OrtakOlaylar();

}  // namespace yorvel::test
