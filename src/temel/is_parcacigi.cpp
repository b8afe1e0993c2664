/*
 * Starts a job on a detached thread that first waits on a signal raised only after detach has
 * returned; if thread creation throws, the job goes back into the caller's function.
 */
#include "temel/is_parcacigi.h"

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "temel/sinyal.h"

namespace yorvel {

bool AyrikBaslat(std::function<void()>& is) {
  auto ayrildi = Sinyal::Yeni();
  auto tutulan = std::make_shared<std::function<void()>>(std::move(is));
  try {
    std::thread t([ayrildi, tutulan]() mutable {
      ayrildi->Bekle();
      std::function<void()> gorev = std::move(*tutulan);
      tutulan.reset();
      gorev();
    });
    t.detach();
  } catch (const std::system_error&) {
    is = std::move(*tutulan);
    return false;
  }
  ayrildi->Ver();
  return true;
}

}  // namespace yorvel
