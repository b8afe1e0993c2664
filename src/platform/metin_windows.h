// UTF-8 and UTF-16 texts for the Windows system calls, and the texts of system error numbers.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "temel/hata.h"

namespace yorvel::platform {

// UTF-16 of a UTF-8 text (invalid bytes become U+FFFD).
std::wstring Genis(std::string_view utf8);
// UTF-8 of a UTF-16 text (unpaired surrogates become U+FFFD).
std::string Dar(std::wstring_view utf16);
// "<islem>: <system message of no> (no)". With iletiKaynagi the message is looked up in that
// module's message table first (WinHTTP's errors are there), then in the system's.
Hata SistemHatasi(std::string_view islem, DWORD no, HMODULE iletiKaynagi = nullptr);

}  // namespace yorvel::platform
