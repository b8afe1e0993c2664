// A one-shot signal: raised once, then stays raised. Any thread may raise it, wait on it, or ask to
// be called when it is raised. Calls are made without any lock held.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace yorvel {

class Sinyal : public std::enable_shared_from_this<Sinyal> {
 public:
  static std::shared_ptr<Sinyal> Yeni() { return std::make_shared<Sinyal>(); }

  // Raises the signal; true only for the call that raised it.
  bool Ver();
  bool Verildi() const;
  // Waits until raised or `sure` passes; true when raised.
  bool Bekle(std::chrono::steady_clock::duration sure) const;
  void Bekle() const;

  // Removes its call when destroyed before the signal is raised.
  class Abonelik {
   public:
    Abonelik() = default;
    Abonelik(std::weak_ptr<Sinyal> s, std::uint64_t no) : sinyal_(std::move(s)), no_(no) {}
    Abonelik(Abonelik&& o) noexcept : sinyal_(std::move(o.sinyal_)), no_(o.no_) { o.no_ = 0; }
    Abonelik& operator=(Abonelik&& o) noexcept;
    Abonelik(const Abonelik&) = delete;
    Abonelik& operator=(const Abonelik&) = delete;
    ~Abonelik() { Birak(); }
    void Birak();

   private:
    std::weak_ptr<Sinyal> sinyal_;
    std::uint64_t no_ = 0;
  };

  // Calls `f` once when the signal is raised; at once, on this thread, if it already is.
  [[nodiscard]] Abonelik VerilinceCagir(std::function<void()> f);

 private:
  mutable std::mutex kilit_;
  mutable std::condition_variable kosul_;
  bool verildi_ = false;
  std::uint64_t sonrakiNo_ = 1;
  std::map<std::uint64_t, std::function<void()>> cagrilar_;
};

using SinyalPtr = std::shared_ptr<Sinyal>;

// Waits until any of the signals is raised or `sure` passes; true when one was raised.
bool HerhangiBiriniBekle(std::initializer_list<SinyalPtr> sinyaller,
                         std::chrono::steady_clock::duration sure);

}  // namespace yorvel
