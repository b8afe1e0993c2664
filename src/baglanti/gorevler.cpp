#include "baglanti/gorevler.h"

#include <utility>

#include "temel/is_parcacigi.h"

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
  std::function<void()> gorev = [is = std::move(is), bitir]() mutable {
    is();
    is = nullptr;  // release what the task held before it counts as ended
    bitir();
  };
  // No thread to be had: the work is done here rather than lost.
  if (!AyrikBaslat(gorev)) gorev();
}

bool Gorevler::Bekle(std::chrono::nanoseconds enCok) {
  std::unique_lock k(kilit_);
  return bitti_.wait_for(k, enCok, [this] { return sayi_ == 0; });
}

}  // namespace yorvel::baglanti
