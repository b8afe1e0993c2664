// The accounts' random source (the system's CSPRNG through OpenSSL) and the encodings their secrets use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::relay::hesap {

// `n` bytes from the CSPRNG; an error when it cannot deliver.
Beklenen<Baytlar> RastgeleBaytlar(std::size_t n);
// `n` characters drawn uniformly from `alfabe` (at most 256 characters), without modulo bias.
Beklenen<std::string> RastgeleMetin(std::size_t n, std::string_view alfabe);

// RFC 4648 base32, upper case, without padding.
std::string Base32(BaytGorunum veri);
// Base32 read leniently as authenticator apps write it: any case, spaces and '=' padding ignored.
Beklenen<Baytlar> Base32Coz(std::string_view metin);

}  // namespace yorvel::relay::hesap
