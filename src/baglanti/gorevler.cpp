#include "baglanti/gorevler.h"

#include <system_error>
#include <thread>
#include <utility>

namespace yorvel::baglanti {

void Gorevler::Baslat(std::function<void()> is) {
  {
    std::lock_guard k(kilit_);
    ++sayi_;
  }
  auto grup = shared_from_this();
  auto bitir = [grup] {
    {
      std::lock_guard k(grup->kilit_);
      --grup->sayi_;
    }
    grup->bitti_.notify_all();
  };
  auto paylasilan = std::make_shared<std::function<void()>>(std::move(is));
  try {
    std::thread([paylasilan, bitir]() mutable {
      (*paylasilan)();
      paylasilan.reset();  // release what the task held before it counts as ended
      bitir();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the work is done here rather than lost.
    (*paylasilan)();
    paylasilan.reset();
    bitir();
  }
}

bool Gorevler::Bekle(std::chrono::nanoseconds enCok) {
  std::unique_lock k(kilit_);
  return bitti_.wait_for(k, enCok, [this] { return sayi_ == 0; });
}

}  // namespace yorvel::baglanti
