// Small file helpers of the relay's data folder over the platform layer: whole-file reads,
// atomic replacement, private folders.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dosya.h"
#include "temel/beklenen.h"
#include "temel/hata.h"

namespace yorvel::relay {

// The whole file, or nothing when it does not exist; an error once it passes `enCok` bytes (so that
// a device or an endless file named by mistake is not read into memory).
Beklenen<std::optional<std::string>> DosyaOku(const std::string& yol,
                                              std::size_t enCok = std::numeric_limits<std::size_t>::max());
// Replaces `yol` with `icerik`: a temporary sibling created with mode `kip`, written, flushed to
// disk, renamed over the target, and the folder flushed. Readers see the old or the new file whole.
Hata DosyaYazAtomik(const std::string& yol, std::string_view icerik, unsigned kip);
// Creates the folder (and its parents) with mode 0700 when it is missing.
Hata DizinHazirla(const std::string& yol);
using platform::YolBirlestir;

}  // namespace yorvel::relay
