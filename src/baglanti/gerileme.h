// The supervisor's wait after a failed connection: 1 s at first, then twice the last wait up to
// 30 s, each jittered by up to a fifth either way and never under 1 s.
#pragma once

#include <chrono>
#include <functional>

namespace yorvel::baglanti {

class Gerileme {
 public:
  // `rastgele` is uniform in [0, 1); a value outside it counts as 0.5.
  explicit Gerileme(std::function<double()> rastgele) : rastgele_(std::move(rastgele)) {}

  // The wait before the next dial.
  std::chrono::nanoseconds Sure() const { return sure_; }
  // After a wait of Sure(): the next one grows.
  void Buyut();
  // After a connection that may be retried at once: back to the first wait.
  void Sifirla() { sure_ = kIlk; }

  static constexpr std::chrono::nanoseconds kIlk = std::chrono::seconds(1);
  static constexpr std::chrono::nanoseconds kTavan = std::chrono::seconds(30);

 private:
  std::function<double()> rastgele_;
  std::chrono::nanoseconds sure_ = kIlk;
};

}  // namespace yorvel::baglanti
