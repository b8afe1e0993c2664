#include "baglanti/gorevler.h"

#include <thread>
#include <utility>

namespace yorvel::baglanti {

void Gorevler::Baslat(std::function<void()> is) {
  {
    std::lock_guard k(kilit_);
    ++sayi_;
  }
  auto grup = shared_from_this();
  std::thread([grup, is = std::move(is)]() mutable {
    is();
    is = nullptr;  // release what the task held before it counts as ended
    {
      std::lock_guard k(grup->kilit_);
      --grup->sayi_;
    }
    grup->bitti_.notify_all();
  }).detach();
}

bool Gorevler::Bekle(std::chrono::nanoseconds enCok) {
  std::unique_lock k(kilit_);
  return bitti_.wait_for(k, enCok, [this] { return sayi_ == 0; });
}

}  // namespace yorvel::baglanti
