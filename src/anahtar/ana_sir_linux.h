// The per-user master secret of the Linux data protection: 32 random bytes. Where the session has a
// Secret Service (a keyring unlocked at login) the secret lives there, tied to the user's login;
// otherwise in an owner-only file outside the key directory ($XDG_CONFIG_HOME/VelnorVori/ana-sir,
// else ~/.config/VelnorVori/ana-sir). A file secret is moved into the Secret Service on first use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "temel/beklenen.h"

namespace yorvel::anahtar::ic {

inline constexpr std::size_t kAnaSirBoyu = 32;
using AnaSir = std::array<std::uint8_t, kAnaSirBoyu>;

// No master secret is stored at all (neither in the Secret Service nor in the file), so nothing
// protected before can be opened. Recognised with Hata::Iceriyor.
const Hata& ErrAnaSirYok();

Beklenen<std::string> AnaSirYolu();

// The secret to protect with: the Secret Service's (a file secret moved there, or a new one made
// there), else the file's (created when missing). Concurrent first uses agree on one secret.
Hata KorumaSirri(AnaSir& sir);

// The secrets that may open a blob, the Secret Service's first (two only when an older file secret
// could not be moved). Never creates one.
struct CozmeSirlari {
  std::vector<AnaSir> sirlar;
  Hata servisHatasi;  // the Secret Service is there but failed: a secret may be missing for now
  CozmeSirlari() = default;
  CozmeSirlari(const CozmeSirlari&) = delete;
  CozmeSirlari& operator=(const CozmeSirlari&) = delete;
  ~CozmeSirlari();  // wipes the secrets
};
Hata CozmeSirlariAl(CozmeSirlari& c);

}  // namespace yorvel::anahtar::ic
