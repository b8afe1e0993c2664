// TCP keepalive on the relay connection. The relay sends nothing while no operator is at work, so a
// path that died silently (a sleeping router, a dropped NAT mapping, a pulled cable upstream) would
// leave the agent waiting on a dead socket and the user looking at a stale code for ever. With
// keepalive the system probes the idle connection and fails the pending read once the probes go
// unanswered; the supervisor then reconnects. Nothing changes on the WebSocket itself.
#pragma once

#include <chrono>
#include <cstdint>

#include "temel/hata.h"

namespace yorvel::baglanti {

struct CanliTutma {
  std::chrono::seconds bosta{60};   // idle time before the first probe
  std::chrono::seconds aralik{10};  // time between unanswered probes
  int deneme = 3;                   // unanswered probes that end the connection
};

// Turns keepalive on for the connected TCP socket `soket` (a file descriptor on Linux, a SOCKET on
// Windows) with the timings of `ayar`. Where Windows cannot set the number of probes (before
// Windows 10 1709) the idle time and interval are set and the system's count applies.
Hata CanliTutmaAc(std::uintptr_t soket, const CanliTutma& ayar = {});

}  // namespace yorvel::baglanti
