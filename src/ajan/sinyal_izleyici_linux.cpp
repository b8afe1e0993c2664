#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

#include "ajan/sinyal_izleyici.h"

namespace yorvel::ajan {

namespace {

// SIGINT and SIGTERM are blocked in the process's threads and taken by sigtimedwait here, so no
// handler runs in the middle of other code.
class LinuxIzleyici final : public SinyalIzleyici {
 public:
  explicit LinuxIzleyici(IptalFn iptal) {
    sigemptyset(&kume_);
    sigaddset(&kume_, SIGINT);
    sigaddset(&kume_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &kume_, nullptr);
    is_ = std::thread([this, iptal = std::move(iptal)] {
      const timespec bekleme{0, 200 * 1000 * 1000};
      while (!dur_.load()) {
        if (sigtimedwait(&kume_, nullptr, &bekleme) > 0 && iptal) iptal();
      }
    });
  }
  ~LinuxIzleyici() override {
    dur_.store(true);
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
