// Environment variables as Windows keeps them (UTF-16), for paths that may hold any character.
#pragma once

#include <string>

namespace yorvel::platform {

// The value of `ad`; empty when it is unset or empty.
std::wstring OrtamDegeri(const wchar_t* ad);

}  // namespace yorvel::platform
