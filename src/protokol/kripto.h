// The primitives under the identity functions, one implementation per platform's crypto library:
// Ed25519 (pure, RFC 8032), SHA-256 and the secure random source. Inputs are checked by the
// callers in imza.cpp; these only compute.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::protokol::kripto {

using Genel = std::array<std::uint8_t, 32>;
using ImzaBaytlari = std::array<std::uint8_t, 64>;

Hata Hazirla();
Hata Rastgele(std::span<std::uint8_t> hedef);
// The public key of a 32-byte seed.
Beklenen<Genel> GenelTuret(BaytGorunum tohum);
// False when the library could not compute it.
bool Sha256(std::string_view veri, std::array<std::uint8_t, 32>& ozet);
// The signature of `mesaj` under the 32-byte seed whose public key is `genel`.
Beklenen<ImzaBaytlari> Imzala(BaytGorunum tohum, const Genel& genel, BaytGorunum mesaj);
bool Dogrula(BaytGorunum genel, BaytGorunum mesaj, const ImzaBaytlari& imza);

}  // namespace yorvel::protokol::kripto
