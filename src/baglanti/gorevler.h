// The tasks that the relay client starts (one per request, per command, per session window): each
// runs on a thread of its own, and the group can wait until all of them have ended.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace yorvel::baglanti {

class Gorevler : public std::enable_shared_from_this<Gorevler> {
 public:
  // Starts `is` on a new thread (on the calling one when the system gives no thread). `is` (and
  // whatever it holds) is destroyed before the task counts as ended.
  void Baslat(std::function<void()> is);
  // Waits until no task runs or `enCok` has passed; true when none runs.
  bool Bekle(std::chrono::nanoseconds enCok);

 private:
  std::mutex kilit_;  // held only to count; nothing is called under it
  std::condition_variable bitti_;
  int sayi_ = 0;
};

}  // namespace yorvel::baglanti
