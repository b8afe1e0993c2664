// The default key directory on Windows, and the UTF-8/UTF-16 and error-text helpers.
#include <windows.h>

#include <string>

#include "anahtar/depo.h"
#include "anahtar/windows_yardim.h"
#include "platform/metin_windows.h"
#include "temel/metin.h"

namespace yorvel::anahtar::ic {

std::wstring Genis(std::string_view utf8) { return platform::Genis(utf8); }

std::string Dar(std::wstring_view utf16) { return platform::Dar(utf16); }

Hata SistemHatasi(std::string_view once, unsigned long kod) {
  std::string metin(once);
  metin += ": ";
  if (kod == ERROR_FILE_NOT_FOUND || kod == ERROR_PATH_NOT_FOUND) {
    return Hata::Sar(metin, ErrDosyaYok());
  }
  wchar_t* tampon = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, kod, 0, reinterpret_cast<wchar_t*>(&tampon), 0, nullptr);
  if (n != 0 && tampon != nullptr) {
    metin += Kirp(Dar(std::wstring_view(tampon, n)));
    metin += ' ';
  }
  if (tampon != nullptr) LocalFree(tampon);
  metin += "(" + std::to_string(kod) + ")";
  return Hata::Yeni(std::move(metin));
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
