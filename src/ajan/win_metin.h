// UTF-8 / UTF-16 conversion and system error texts for the Windows files of the agent process.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/metin_windows.h"
#include "temel/hata.h"

namespace yorvel::ajan {

inline std::wstring Genis(std::string_view s) { return platform::Genis(s); }

inline std::string Utf8(std::wstring_view w) { return platform::Dar(w); }

// "<islem>: <system message>" for a Win32 error number.
inline Hata SistemHatasi(std::string_view islem, DWORD no) {
  wchar_t* ileti = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, no, 0, reinterpret_cast<LPWSTR>(&ileti), 0, nullptr);
  std::string metin;
  if (n > 0 && ileti != nullptr) {
    metin = Utf8(std::wstring_view(ileti, n));
    while (!metin.empty() && (metin.back() == '\n' || metin.back() == '\r' || metin.back() == ' ')) metin.pop_back();
  }
  if (ileti != nullptr) LocalFree(ileti);
  if (metin.empty()) metin = "sistem hatası " + std::to_string(no);
  return Hata::Yeni(std::string(islem) + ": " + metin);
}

}  // namespace yorvel::ajan
