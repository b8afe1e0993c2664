// Whole reads and writes on a file handle the caller opened (and checked).
#pragma once

#include <windows.h>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::platform {

// Everything `h` gives until its end; more than `enCok` bytes is ErrDosyaBuyuk. Errors name `yol`.
Beklenen<std::string> TumunuOku(HANDLE h, std::string_view yol,
                                std::size_t enCok = std::numeric_limits<std::size_t>::max());
// All of `veri` to `h`. Errors name `yol`.
Hata TumunuYaz(HANDLE h, std::string_view yol, std::string_view veri);
// A system error of a file operation: "<once>: <text> (<code>)"; a missing file or folder wraps
// ErrDosyaYok, a taken name ErrDosyaVar.
Hata DosyaHatasi(std::string_view once, DWORD kod);

}  // namespace yorvel::platform
