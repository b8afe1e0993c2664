#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "ajan/sinyal_izleyici.h"

namespace yorvel::ajan {

namespace {

// SIGINT and SIGTERM are blocked in the process's threads and taken by sigwaitinfo here, so no
// handler runs in the middle of other code. The watcher sleeps until a signal comes; to stop it,
// its own thread is sent SIGTERM after the stop flag is set.
class LinuxIzleyici final : public SinyalIzleyici {
 public:
  explicit LinuxIzleyici(IptalFn iptal) {
    sigemptyset(&kume_);
    sigaddset(&kume_, SIGINT);
    sigaddset(&kume_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &kume_, nullptr);
    is_ = std::thread([this, iptal = std::move(iptal)] {
      for (;;) {
        const int sinyal = sigwaitinfo(&kume_, nullptr);  // -1 with EINTR: another signal's handler ran
        if (dur_.load()) return;
        if (sinyal > 0 && iptal) iptal();
      }
    });
  }
  ~LinuxIzleyici() override {
    dur_.store(true);
    pthread_kill(is_.native_handle(), SIGTERM);  // stays pending until the watcher takes it
    is_.join();
  }

 private:
  sigset_t kume_{};
  std::atomic<bool> dur_{false};
  std::thread is_;
};

}  // namespace

std::unique_ptr<SinyalIzleyici> sinyalleriIzle(IptalFn iptal) {
  return std::make_unique<LinuxIzleyici>(std::move(iptal));
}

}  // namespace yorvel::ajan
