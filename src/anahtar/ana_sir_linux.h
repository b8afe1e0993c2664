// The per-user master secret of the Linux data protection: 32 random bytes in an owner-only file
// outside the key directory ($XDG_CONFIG_HOME/VelnorVori/ana-sir, else ~/.config/VelnorVori/ana-sir).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "temel/beklenen.h"

namespace yorvel::anahtar::ic {

inline constexpr std::size_t kAnaSirBoyu = 32;
using AnaSir = std::array<std::uint8_t, kAnaSirBoyu>;

Beklenen<std::string> AnaSirYolu();

// Reads the master secret into `sir`. With `olustur` a missing secret is created first (atomically:
// concurrent first uses agree on one secret); without it a missing secret is an error, because
// nothing protected under it can exist.
Hata AnaSirAl(bool olustur, AnaSir& sir);

}  // namespace yorvel::anahtar::ic
