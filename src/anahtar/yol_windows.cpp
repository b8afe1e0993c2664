// The default key directory on Windows, and the key store's system error texts.
#include <windows.h>

#include <string>

#include "anahtar/depo.h"
#include "anahtar/yardim_windows.h"
#include "temel/metin.h"

namespace yorvel::anahtar::ic {

Hata SistemHatasi(std::string_view once, unsigned long kod) {
  if (kod == ERROR_FILE_NOT_FOUND || kod == ERROR_PATH_NOT_FOUND) {
    return Hata::Sar(std::string(once) + ": ", ErrDosyaYok());
  }
  return platform::SistemHatasi(once, kod);
}

Beklenen<std::string> VarsayilanDizin() {
  DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (n > 1) {
    std::wstring deger(n, L'\0');
    DWORD m = GetEnvironmentVariableW(L"LOCALAPPDATA", deger.data(), n);
    if (m > 0 && m < n) {
      deger.resize(m);
      return YolBirlestir(Dar(deger), "VelnorVori");
    }
  }
  return Hata::Yeni("anahtar: LOCALAPPDATA tanımsız");
}

}  // namespace yorvel::anahtar::ic
