// Opening a registry key with exactly the rights a reading needs (KEY_QUERY_VALUE,
// KEY_ENUMERATE_SUB_KEYS …) rather than KEY_READ, so that a key whose access list grants only those
// rights still opens. "Absent" (nothing) stays apart from "unreadable" (an error).
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "platform/kayit_defteri_windows.h"
#include "platform/tutamak_windows.h"
#include "temel/beklenen.h"

namespace yorvel::platform {

Beklenen<std::optional<AnahtarTutamak>> KayitAcHak(HKEY kok, std::string_view yol, REGSAM hak,
                                                    KayitGorunum gorunum = KayitGorunum::Varsayilan);

}  // namespace yorvel::platform
