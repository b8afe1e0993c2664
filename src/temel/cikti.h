// Whole-line writes to standard output and standard error. Both are often pipes: every call hands
// the whole text to the system at once (no buffering in between), and calls never interleave.
#pragma once

#include <string_view>

namespace yorvel {

enum class Akis { Cikti, HataAkisi };

// Writes `metin` as it is (the caller supplies the line end). False when the system refused.
bool AkisaYaz(Akis akis, std::string_view metin);

}  // namespace yorvel
