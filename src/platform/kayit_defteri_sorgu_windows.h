// Registry probes that read no value data: a key opened only to query its values (the narrowest
// access, for keys whose ACL grants no more), and the size of a value. Like the other registry
// readings, "absent" (error 2 or 3: nothing) stays apart from "unreadable" (an error).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/kayit_defteri_windows.h"
#include "platform/tutamak_windows.h"
#include "temel/beklenen.h"

namespace yorvel::platform {

// Opens `yol` under `kok` with KEY_QUERY_VALUE and the view's flag only.
Beklenen<std::optional<AnahtarTutamak>> KayitSorguIcinAc(HKEY kok, std::string_view yol,
                                                         KayitGorunum gorunum = KayitGorunum::Varsayilan);
// The size in bytes of the value `ad` of an open key, its data not read.
Beklenen<std::optional<std::uint32_t>> KayitDegerBoyu(HKEY anahtar, std::string_view ad);

}  // namespace yorvel::platform
