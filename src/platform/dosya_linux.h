// Whole small files (under /proc, /sys, /etc) read in one go.
#pragma once

#include <string>

#include "temel/beklenen.h"

namespace yorvel::platform {

// The contents of the file at `yol`; an error naming the system's reason when it cannot be opened
// or read.
Beklenen<std::string> DosyaOku(const std::string& yol);

}  // namespace yorvel::platform
