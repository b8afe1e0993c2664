// The system's error numbers as error values.
#pragma once

#include <string_view>

#include "temel/hata.h"

namespace yorvel::platform {

// "<once>: <the system's text for no>"; ENOENT wraps ErrDosyaYok and EEXIST ErrDosyaVar
// (platform/dosya.h), so that a caller recognises them whatever the call.
Hata SistemHatasi(std::string_view once, int no);

}  // namespace yorvel::platform
