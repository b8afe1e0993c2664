// Helpers of the key store's Windows files: the platform's UTF-8/UTF-16 texts, and system error
// texts that tell a missing file apart.
#pragma once

#include <string>
#include <string_view>

#include "platform/metin_windows.h"
#include "temel/hata.h"

namespace yorvel::anahtar::ic {

using platform::Dar;
using platform::Genis;
// "<once>: <system text of kod> (kod)"; a missing file or folder wraps ErrDosyaYok.
Hata SistemHatasi(std::string_view once, unsigned long kod);

}  // namespace yorvel::anahtar::ic
