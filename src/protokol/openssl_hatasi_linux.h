// The error value of a failed OpenSSL call on Linux.
#pragma once

#include <string_view>

#include "temel/hata.h"

namespace yorvel::protokol {

// "<onek>: <the library's reason>" for the last failure of this thread; its error queue is emptied.
Hata OpensslHatasi(std::string_view onek);

}  // namespace yorvel::protokol
