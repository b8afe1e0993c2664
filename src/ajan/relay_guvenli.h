// The relay address check: only the encrypted default relay is accepted, unless the developer
// switch VORI_GELISTIRME=1 is set in the environment.
#pragma once

#include <string_view>

#include "temel/hata.h"

namespace yorvel::ajan {

// Reads VORI_GELISTIRME from the environment and checks `adres`.
Hata relayGuvenli(std::string_view adres);

// The check itself; `gelistirme` is the value of VORI_GELISTIRME (null when unset). Only the exact
// value "1" lifts the check.
Hata relayDenetle(std::string_view adres, const char* gelistirme);

}  // namespace yorvel::ajan
