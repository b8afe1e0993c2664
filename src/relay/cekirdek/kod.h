// The six-digit access code of a device key. The code is derived from the public key under the
// relay's secret, so a key keeps its code across reconnects and restarts and a new key gets a new one.
#pragma once

#include <string>

#include "temel/baytlar.h"

namespace yorvel::relay {

// HMAC-SHA256(sir, genel) read as a number, modulo 10^6, written with six digits (leading zeros kept).
std::string KodTuret(BaytGorunum sir, BaytGorunum genel);

}  // namespace yorvel::relay
