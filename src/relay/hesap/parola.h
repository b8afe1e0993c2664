// Operators' passwords: Argon2id in its standard encoded form ($argon2id$v=19$m=...,t=...,p=...$salt$hash),
// and the one-time passwords an administrator hands out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::relay::hesap {

// The cost of a new hash. The default (19 MiB, 2 passes, 1 lane) is the common minimum for Argon2id on
// servers: with Debian's portable build of the library about a fifth of a second on one core of a small
// server, so a burst of logins cannot starve the relay, while each guess still costs 19 MiB of memory.
// Hashing and verifying block the caller for that long: run them off the network threads. Verification
// uses the cost written in the stored hash, so raising the default later leaves old hashes valid.
struct ParolaMaliyeti {
  std::uint32_t bellekKiB = 19 * 1024;
  std::uint32_t gecis = 2;
  std::uint32_t serit = 1;
};

// Passwords longer than this are refused before any hashing.
inline constexpr std::size_t kEnUzunParola = 1024;

// A new encoded hash of `parola` with a fresh 16-byte salt. An empty or overlong password is an error.
Beklenen<std::string> ParolaOzetle(std::string_view parola, const ParolaMaliyeti& maliyet = {});
// Whether `parola` matches `kodlu` (compared in constant time). A malformed encoded hash, or one whose
// cost is beyond what this relay would make (more than 1 GiB, 16 passes or 16 lanes), is an error, not a
// mismatch.
Beklenen<bool> ParolaDogrula(std::string_view parola, std::string_view kodlu);

// A one-time password of 20 characters from an alphabet without look-alikes (no 0/O, 1/l/I).
Beklenen<std::string> TekSeferlikParola();

}  // namespace yorvel::relay::hesap
