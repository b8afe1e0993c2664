#include "platform/ortam_windows.h"

#include <windows.h>

namespace yorvel::platform {

std::wstring OrtamDegeri(const wchar_t* ad) {
  // The value may change between the size query and the read; try a few times.
  for (int deneme = 0; deneme < 4; ++deneme) {
    const DWORD gereken = GetEnvironmentVariableW(ad, nullptr, 0);
    if (gereken == 0) return {};
    std::wstring deger(gereken, L'\0');
    const DWORD n = GetEnvironmentVariableW(ad, deger.data(), gereken);
    if (n < gereken) {
      deger.resize(n);
      return deger;
    }
  }
  return {};
}

}  // namespace yorvel::platform
