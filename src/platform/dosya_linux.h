// Whole small files (/proc, /sys, configuration files) read in one call.
#pragma once

#include <string>

#include "temel/beklenen.h"

namespace yorvel::platform {

// The bytes of the file at `yol`; an error naming the path and the system's reason when it cannot be
// opened or read.
Beklenen<std::string> DosyaOku(const std::string& yol);

}  // namespace yorvel::platform
