// The process's environment variables on Windows.
#pragma once

#include <optional>
#include <string>

namespace yorvel::platform {

// The value of the variable `ad`; nothing when it is not set.
std::optional<std::string> OrtamDegeri(const wchar_t* ad);
// The value as Windows keeps it (UTF-16), for paths that may hold any character; empty when it is
// unset or empty.
std::wstring OrtamDegeriGenis(const wchar_t* ad);

}  // namespace yorvel::platform
