// Reading the registry: every reading tells "absent" (the key or value does not exist: nothing)
// from "unreadable" (any other failure: an error), because the commands report the two apart.
// Paths and names are UTF-8; the views select the 64-bit or 32-bit registry of a 64-bit system.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tutamak_windows.h"
#include "temel/beklenen.h"

namespace yorvel::platform {

enum class KayitGorunum { Varsayilan, Bit64, Bit32 };

// A value as stored: its type (REG_SZ, REG_DWORD …) and its bytes.
struct KayitDegeri {
  DWORD tur = REG_NONE;
  std::vector<std::uint8_t> veri;

  // REG_SZ or REG_EXPAND_SZ (not expanded), up to the first NUL; nothing for another type.
  std::optional<std::string> Metin() const;
  // REG_DWORD; nothing for another type or size.
  std::optional<std::uint32_t> Dword() const;
  // REG_QWORD; nothing for another type or size.
  std::optional<std::uint64_t> Qword() const;
  // REG_MULTI_SZ, its texts in order; nothing for another type.
  std::optional<std::vector<std::string>> CokluMetin() const;
};

// Opens `yol` under `kok` (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE …) for reading.
Beklenen<std::optional<AnahtarTutamak>> KayitAc(HKEY kok, std::string_view yol,
                                                 KayitGorunum gorunum = KayitGorunum::Varsayilan);
// One value of an open key ("" is the key's default value).
Beklenen<std::optional<KayitDegeri>> KayitDegerOku(HKEY anahtar, std::string_view ad);
// One value of the key at `yol`.
Beklenen<std::optional<KayitDegeri>> KayitDegerOku(HKEY kok, std::string_view yol, std::string_view ad,
                                                    KayitGorunum gorunum = KayitGorunum::Varsayilan);
// The names of an open key's sub-keys, in the registry's order.
Beklenen<std::vector<std::string>> KayitAltAnahtarlar(HKEY anahtar);
// The names of an open key's values, in the registry's order.
Beklenen<std::vector<std::string>> KayitDegerAdlari(HKEY anahtar);

// The access mask of a view.
REGSAM KayitGorunumBayragi(KayitGorunum gorunum);

}  // namespace yorvel::platform
