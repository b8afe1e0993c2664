#include "platform/ortam_windows.h"

#include <windows.h>

#include "platform/metin_windows.h"
#include "platform/ortam.h"

namespace yorvel::platform {

std::wstring OrtamDegeriGenis(const wchar_t* ad) {
  // The value may change between the size query and the read; try a few times.
  for (int deneme = 0; deneme < 4; ++deneme) {
    SetLastError(ERROR_SUCCESS);
    const DWORD gereken = GetEnvironmentVariableW(ad, nullptr, 0);
    if (gereken == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {};
      return std::wstring();
    }
    std::wstring deger(gereken, L'\0');
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(ad, deger.data(), gereken);
    if (n < gereken) {
      deger.resize(n);
      return deger;
    }
  }
  return {};
}

std::optional<std::string> OrtamDegeri(const wchar_t* ad) {
  // An empty value and an unset variable differ only in the last error.
  SetLastError(ERROR_SUCCESS);
  std::wstring deger = OrtamDegeriGenis(ad);
  if (deger.empty() && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return Dar(deger);
}

std::optional<std::string> OrtamDegeri(const char* ad) { return OrtamDegeri(Genis(ad).c_str()); }

}  // namespace yorvel::platform
