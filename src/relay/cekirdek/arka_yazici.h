// One writer thread for what the core hands on to be kept (session history, audit notes): the core
// queues each piece of work under its own lock, in the order things happened, and the thread does
// it after the lock is gone, so a slow disk never holds up registrations or routing. Work runs in
// the order it was queued. The thread starts with the first piece of work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "temel/gunluk.h"

namespace yorvel::relay {

class ArkaYazici {
 public:
  // Beyond `enCok` waiting pieces new ones are dropped, each with an error line.
  explicit ArkaYazici(GunlukcuPtr log, std::size_t enCok = 100000);
  // Does what is queued, then stops the thread.
  ~ArkaYazici();
  ArkaYazici(const ArkaYazici&) = delete;
  ArkaYazici& operator=(const ArkaYazici&) = delete;

  // Never blocks on the work itself.
  void Ekle(std::function<void()> is);
  // Returns once everything queued before the call is done.
  void Bekle();

 private:
  void calis();

  const GunlukcuPtr log_;
  const std::size_t enCok_;
  std::mutex kilit_;
  std::condition_variable kosul_, bitti_;
  std::deque<std::function<void()>> kuyruk_;
  bool calisiyor_ = false;  // a piece is being done
  bool dur_ = false;
  std::thread is_;
};

}  // namespace yorvel::relay
