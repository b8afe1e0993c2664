// The process's environment variables, on every platform.
#pragma once

#include <optional>
#include <string>

namespace yorvel::platform {

// The value of the variable `ad`; nothing when it is not set.
std::optional<std::string> OrtamDegeri(const char* ad);

}  // namespace yorvel::platform
