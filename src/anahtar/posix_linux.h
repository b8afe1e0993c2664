// Small POSIX helpers shared by the Linux files of the key store.
#pragma once

#include <string>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::anahtar::ic {

// "<yol>: <system text of errno>"; a missing file wraps ErrDosyaYok.
Hata PosixHatasi(std::string_view yol, int hataNo);
// mkdir -p with mode 0700 for every directory it creates; then the directory itself (not its
// parents) must belong to the user and be writable by no one else, else ErrDizinGuvensiz (wrapped).
Hata PosixDizinOlustur(const std::string& yol);
// Writes all of `veri` to `fd`, retrying short writes and interruptions.
Hata PosixTumunuYaz(int fd, std::string_view yol, BaytGorunum veri);
// The whole regular file, at most `enFazla` bytes; a symbolic link is refused unless `baglantiIzle`.
Beklenen<Baytlar> PosixOku(const std::string& yol, std::size_t enFazla, bool baglantiIzle = false);
// Flushes a directory's entries (after a rename or link in it); best effort.
void PosixDizinEsitle(const std::string& dizin);
// The directory part of a path ("." for a bare name).
std::string PosixUstDizin(const std::string& yol);

}  // namespace yorvel::anahtar::ic
