// The compact JSON writer of the protocol: strings with the escapes a browser-safe encoder uses
// (control characters, '"', '\\', '<', '>', '&', U+2028, U+2029), each invalid UTF-8 byte as
// U+FFFD (written as UTF-8 like every other non-ASCII character), map members in key order,
// numbers in their shortest round-trip form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protokol/deger.h"
#include "temel/hata.h"

namespace yorvel::protokol::json {

void MetinYaz(std::string& cikti, std::string_view s);
void TamYaz(std::string& cikti, std::int64_t n);
// Fails for NaN and the infinities, which JSON cannot carry.
Hata KesirliYaz(std::string& cikti, double d);
Hata DegerYaz(std::string& cikti, const Deger& d);
Hata HaritaYaz(std::string& cikti, const Harita& h);

// A generous guess of the written size, to reserve the output once.
std::size_t TahminiBoyut(const Deger& d);
std::size_t TahminiBoyut(const Harita& h);

}  // namespace yorvel::protokol::json
