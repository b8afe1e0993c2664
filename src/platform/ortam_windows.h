// The process's environment variables on Windows, as UTF-8.
#pragma once

#include <optional>
#include <string>

namespace yorvel::platform {

// The value of the variable `ad`; nothing when it is not set.
std::optional<std::string> OrtamDegeri(const wchar_t* ad);

}  // namespace yorvel::platform
