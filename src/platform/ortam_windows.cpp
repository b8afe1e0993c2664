#include "platform/ortam_windows.h"

#include <windows.h>

#include "platform/metin_windows.h"

namespace yorvel::platform {

std::optional<std::string> OrtamDegeri(const wchar_t* ad) {
  // The value may change between the size query and the read; try a few times.
  for (int deneme = 0; deneme < 4; ++deneme) {
    SetLastError(ERROR_SUCCESS);
    const DWORD gereken = GetEnvironmentVariableW(ad, nullptr, 0);
    if (gereken == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set, but empty
    }
    std::wstring deger(gereken, L'\0');
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(ad, deger.data(), gereken);
    if (n < gereken) {
      if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      deger.resize(n);
      return Dar(deger);
    }
  }
  return std::nullopt;
}

}  // namespace yorvel::platform
