// Operators' personal API tokens: "vori_" and 64 hex digits of CSPRNG output. The relay keeps only the
// token's SHA-256 digest (and an optional expiry); the text is shown once, when it is made.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "temel/beklenen.h"
#include "temel/saat.h"

namespace yorvel::relay::hesap {

inline constexpr std::string_view kJetonOneki = "vori_";

using JetonOzeti = std::array<std::uint8_t, 32>;

struct KayitliJeton {
  JetonOzeti ozet{};
  std::optional<Saat::DuvarAni> bitis;  // none: valid until revoked
};

struct YeniJeton {
  std::string metin;  // to show once
  KayitliJeton kayit;  // to store
};

const Hata& ErrJetonGecersiz();     // "API jetonu geçersiz"
const Hata& ErrJetonSuresiDoldu();  // "API jetonunun süresi doldu"

Beklenen<YeniJeton> JetonUret(std::optional<Saat::DuvarAni> bitis = std::nullopt);
// Whether `metin` has a token's shape (prefix, length, lower-case hex); storage looks tokens up by digest
// only after this.
bool JetonBicimli(std::string_view metin);
JetonOzeti JetonOzetle(std::string_view metin);
// Checks a presented token against a stored one: digests compared in constant time, then the expiry.
Hata JetonDogrula(std::string_view sunulan, const KayitliJeton& kayitli, Saat::DuvarAni simdi);

}  // namespace yorvel::relay::hesap
