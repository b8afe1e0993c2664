// File and stream services of the agent process (start-up, single instance, installation).
// Paths are UTF-8. Error texts carry the system's reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::ajan {

// The whole content of a file.
Beklenen<std::string> DosyaOku(const std::string& yol);
// Writes `icerik` to `yol` directly (created with `mod`, truncated if it exists).
Hata DosyaYaz(const std::string& yol, std::string_view icerik, unsigned mod);
// Replaces `yol` by writing a temporary sibling, flushing it to disk and renaming it; nothing is
// left half-written, and the temporary file is gone on every failure.
Hata AtomikYaz(const std::string& yol, std::string_view icerik, unsigned mod);
// Removes a file; a missing file is no error.
Hata DosyaSil(const std::string& yol);
// Creates a folder with its parents.
Hata DizinOlustur(const std::string& yol, unsigned mod);
// The full path of the running executable.
Beklenen<std::string> CalisanDosya();
// Reads at most `n` bytes of standard input; 0 at its end.
Beklenen<std::size_t> StdinOku(char* tampon, std::size_t n);
// The value of an environment variable; empty when unset.
std::string OrtamDegiskeni(const char* ad);

}  // namespace yorvel::ajan
