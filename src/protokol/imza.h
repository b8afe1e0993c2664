// Device identity primitives: Ed25519 key pairs, their base64 forms, the fingerprint, the setup-key
// digest, the relay host that a signature binds to, and the challenge message and its signature.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::protokol {

// The 21-byte label at the head of every signed challenge.
inline constexpr std::string_view kMeydanEtiketi = "vori-meydan-imzasi-v1";

struct AnahtarCifti {
  std::array<std::uint8_t, 32> genel{};
  std::array<std::uint8_t, 64> ozel{};  // seed followed by the public key
};

// Sets up the crypto library once for the process (safe from any thread); every function here calls
// it itself. Fails only when the linked library is too old.
Hata KriptoHazirla();

Beklenen<AnahtarCifti> AnahtarCiftiUret();
std::string PubkeyKodla(BaytGorunum genel);
Beklenen<Baytlar> PubkeyCoz(std::string_view metin);
std::string ParmakIzi(std::string_view pubkeyMetni);
std::string AnahtarOzeti(std::string_view metin);
Beklenen<Baytlar> NonceCoz(std::string_view metin);
Beklenen<std::string> RelayHost(std::string_view adres);
Baytlar MeydanMesaji(BaytGorunum nonce, std::string_view host, std::string_view zaman);
// Pure Ed25519. Refuses a key whose bytes 32..63 are not the public key of its seed.
Beklenen<std::string> Imzala(BaytGorunum ozel, BaytGorunum mesaj);
// The relay's side: whether `imzaB64` is a valid signature of `mesaj` under `genel` (32 bytes).
bool ImzaDogrula(BaytGorunum genel, BaytGorunum mesaj, std::string_view imzaB64);
// Bytes from the system's cryptographically secure random source.
Hata RastgeleDoldur(std::span<std::uint8_t> hedef);

}  // namespace yorvel::protokol
