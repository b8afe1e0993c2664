#include "temel/saat.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace yorvel {
namespace {

// One thread for the whole process calls what falls due. It starts with the first timer, not when
// the clock is first named (every context names it): a program that blocks signals for all its
// threads (the agent's signal watcher) does so after making its first context and before setting
// any limit, and a thread started earlier would take a signal meant for the watcher. It lives as long
// as the process.
class SistemSaati final : public Saat {
 public:
  An Simdi() const override { return std::chrono::steady_clock::now(); }
  DuvarAni DuvarSimdi() const override { return std::chrono::system_clock::now(); }

  void Zamanla(An an, std::function<void()> f) override {
    std::call_once(baslat_, [this] { std::thread([this] { dongu(); }).detach(); });
    {
      std::lock_guard<std::mutex> k(kilit_);
      bekleyenler_.emplace(an, std::move(f));
    }
    kosul_.notify_one();
  }

  bool Bekle(const SinyalPtr& dur, Sure sure) override {
    if (dur->Verildi()) return false;
    if (sure <= Sure::zero()) return true;
    return !dur->Bekle(sure);
  }

 private:
  void dongu() {
    std::unique_lock<std::mutex> k(kilit_);
    for (;;) {
      if (bekleyenler_.empty()) {
        kosul_.wait(k);
        continue;
      }
      auto ilk = bekleyenler_.begin();
      if (Simdi() < ilk->first) {
        kosul_.wait_until(k, ilk->first);
        continue;
      }
      std::function<void()> f = std::move(ilk->second);
      bekleyenler_.erase(ilk);
      k.unlock();
      f();
      k.lock();
    }
  }

  std::once_flag baslat_;
  std::mutex kilit_;
  std::condition_variable kosul_;
  std::multimap<An, std::function<void()>> bekleyenler_;
};

}  // namespace

const SaatPtr& GercekSaat() {
  // Never destroyed: its thread outlives the statics.
  static const SaatPtr* saat = new SaatPtr(std::make_shared<SistemSaati>());
  return *saat;
}

}  // namespace yorvel
