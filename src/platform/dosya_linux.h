// Whole reads and writes on a descriptor the caller opened (and checked), retrying interruptions
// and short writes; a folder's entries made durable.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::platform {

// Everything `fd` gives until its end; more than `enCok` bytes is ErrDosyaBuyuk. Errors name `yol`.
Beklenen<std::string> TumunuOku(int fd, std::string_view yol,
                                std::size_t enCok = std::numeric_limits<std::size_t>::max());
// All of `veri` to `fd`. Errors name `yol`.
Hata TumunuYaz(int fd, std::string_view yol, std::string_view veri);
// Flushes a folder's entries to the disk after a rename, link or removal in it; best effort.
void DizinEsitle(const std::string& dizin);

}  // namespace yorvel::platform
