// The text of the consent question: the operator's own words, then what the request would let
// the operator do, one catalogue description a line, and how long the question waits.
#pragma once

#include <chrono>
#include <string>

#include "protokol/mesaj.h"

namespace yorvel::baglanti {

inline constexpr std::string_view kDegistirirNotu = "bilgisayarda değişiklik yapar";

// `sure` is the time the question stays on screen.
std::string OnayMetni(const protokol::Istek& istek, std::chrono::seconds sure);

}  // namespace yorvel::baglanti
