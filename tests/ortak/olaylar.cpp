/*
 * Bildir raises a counter under the lock and wakes every waiter. Bekle notes the counter, checks
 * the condition without the lock, then sleeps until the counter moves or 20 ms pass. A Bildir
 * landing between the check and the sleep is therefore not lost.
 */
#include "ortak/olaylar.h"

namespace yorvel::test {

void Olaylar::Bildir() {
  {
    std::lock_guard k(kilit_);
    ++sayac_;
  }
  kosul_.notify_all();
}

bool Olaylar::Bekle(const std::function<bool()>& kosul, std::chrono::nanoseconds enCok) {
  const auto son = std::chrono::steady_clock::now() + enCok;
  for (;;) {
    std::uint64_t gorulen;
    {
      std::lock_guard k(kilit_);
      gorulen = sayac_;
    }
    if (kosul()) return true;  // evaluated without our lock: it takes the fakes' locks
    std::unique_lock k(kilit_);
    // The deadline is checked only after a failed check of the condition, so a condition that
    // already holds succeeds even with a zero limit.
    if (std::chrono::steady_clock::now() >= son) return false;
    kosul_.wait_for(k, std::chrono::milliseconds(20), [&] { return sayac_ != gorulen; });
  }
}

// A function-local static, built on its first use and shared by every fake and test.
Olaylar& OrtakOlaylar() {
  static Olaylar o;
  return o;
}

}  // namespace yorvel::test
