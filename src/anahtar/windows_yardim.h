// Helpers of the key store's Windows files: UTF-8 and UTF-16 texts, and system error texts.
#pragma once

#include <string>
#include <string_view>

#include "temel/hata.h"

namespace yorvel::anahtar::ic {

std::wstring Genis(std::string_view utf8);
std::string Dar(std::wstring_view utf16);
// "<once>: <system text of kod> (kod)"; a missing file or folder wraps ErrDosyaYok.
Hata SistemHatasi(std::string_view once, unsigned long kod);

}  // namespace yorvel::anahtar::ic
