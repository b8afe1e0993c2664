// Delivers the interrupt and termination signals (Windows: the console's close events, and the end
// of the logon session or a request to close, which reach a hidden window of its own) as a call
// of a cancel function, from a watcher of its own.
#pragma once

#include <memory>

#include "temel/baglam.h"

namespace yorvel::ajan {

class SinyalIzleyici {
 public:
  virtual ~SinyalIzleyici() = default;  // stops the watcher
};

// Starts watching; `iptal` is called for each signal. Call it before other threads are started, so
// that they inherit the blocked signals.
std::unique_ptr<SinyalIzleyici> sinyalleriIzle(IptalFn iptal);

}  // namespace yorvel::ajan
