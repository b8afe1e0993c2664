// One agent per logon session. The first start takes a named lock and opens a wake-up channel; a
// later start finds the lock taken, signals the channel (the first instance then brings its code
// window to the front) and ends. The lock goes with the process that holds it.
#pragma once

#include <functional>

#include "temel/baglam.h"
#include "temel/hata.h"

namespace yorvel::ajan {

struct TekOrnekKilidi {
  std::function<void()> birak;  // set when this process took the lock
  bool baskaOrnekVar = false;   // another instance holds the lock (no release, no error)
  Hata hata;
};

// Takes the single-instance lock and, when it is ours, opens the wake-up channel.
TekOrnekKilidi tekOrnekKilitle();

// Starts the background listener that calls `eylem` for each wake-up (several signals between two
// polls make one). Without a wake-up channel it does nothing. The listener polls every 500 ms and
// ends at the latest 500 ms after `baglam` ends; the release function also ends it.
void tekOrnekDinle(const BaglamPtr& baglam, std::function<void()> eylem);

// In a later start: tells the running instance to show its window.
Hata tekOrnekUyandir();

}  // namespace yorvel::ajan
