/*
 * Runs queued work on one thread started by the first Ekle. Ekle appends under kilit_ and wakes
 * the thread. calis takes one piece at a time and runs it with the lock released. Bekle waits on
 * bitti_ until the queue is empty and nothing is running.
 */
#include "relay/cekirdek/arka_yazici.h"

namespace yorvel::relay {

ArkaYazici::ArkaYazici(GunlukcuPtr log, std::size_t enCok) : log_(std::move(log)), enCok_(enCok) {}

ArkaYazici::~ArkaYazici() {
  {
    std::lock_guard k(kilit_);
    dur_ = true;
  }
  kosul_.notify_all();
  // dur_ makes calis return only once the queue is empty, so this join waits for every queued
  // piece.
  if (is_.joinable()) is_.join();
}

void ArkaYazici::Ekle(std::function<void()> is) {
  {
    std::lock_guard k(kilit_);
    if (kuyruk_.size() >= enCok_) {
      log_->Hatali("yazılacaklar kuyruğu dolu, bir kayıt bırakıldı",
                   {Alan("kuyruk", static_cast<std::int64_t>(kuyruk_.size()))});
      return;
    }
    kuyruk_.push_back(std::move(is));
    if (!is_.joinable()) is_ = std::thread([this] { calis(); });
  }
  kosul_.notify_one();
}

void ArkaYazici::Bekle() {
  std::unique_lock k(kilit_);
  bitti_.wait(k, [this] { return kuyruk_.empty() && !calisiyor_; });
}

void ArkaYazici::calis() {
  std::unique_lock k(kilit_);
  for (;;) {
    kosul_.wait(k, [this] { return dur_ || !kuyruk_.empty(); });
    if (kuyruk_.empty()) return;  // stopping, and nothing is left
    auto is = std::move(kuyruk_.front());
    kuyruk_.pop_front();
    calisiyor_ = true;
    k.unlock();
    is();
    k.lock();
    calisiyor_ = false;
    if (kuyruk_.empty()) bitti_.notify_all();
  }
}

}  // namespace yorvel::relay
