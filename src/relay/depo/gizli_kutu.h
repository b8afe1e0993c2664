// Secrets kept in the database encrypted (AES-256-GCM) under a key that lives in its own owner-only
// file beside it, so that a copy of relay.db alone does not give them away.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::relay {

inline constexpr const char* kGizliAnahtarAdi = "gizli.anahtar";
inline constexpr std::size_t kGizliAnahtarBoyu = 32;

// The key in file `yol`: read when it exists (it must hold exactly 32 bytes and be readable by its
// owner only), otherwise made from the CSPRNG and written with mode 0600 (a second process making it
// at the same moment reads the one that won).
Beklenen<Baytlar> GizliAnahtarHazirla(const std::string& yol);

// Gives the key TOTP secrets are encrypted under (e.g. GizliAnahtarHazirla of the data folder's file).
using AnahtarKaynagi = std::function<Beklenen<Baytlar>()>;

// Version byte 1, a random 96-bit nonce, the ciphertext and the 16-byte tag. `baglam` is authenticated
// but not stored (the row the value belongs to), so a value moved to another row does not open.
Beklenen<Baytlar> GizliSifrele(BaytGorunum anahtar, std::string_view acik, std::string_view baglam);
Beklenen<std::string> GizliCoz(BaytGorunum anahtar, BaytGorunum kapali, std::string_view baglam);

}  // namespace yorvel::relay
