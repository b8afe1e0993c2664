// Functions of system libraries that the agent does not link: each library is loaded from the
// system folder only (never the current or the program's folder), on first use, and stays loaded
// for the life of the process. A missing library or function is an error of that call only.
#pragma once

#include <windows.h>

#include "temel/beklenen.h"

namespace yorvel::platform {

// The module of `dll` (for example L"wevtapi.dll"), loaded from the system folder on first use.
Beklenen<HMODULE> SistemKitapligi(const wchar_t* dll);
// The address of `ad` in `dll`, as an untyped function.
Beklenen<FARPROC> SistemIslevAdresi(const wchar_t* dll, const char* ad);

// The function `ad` of `dll` with the signature F (a function pointer type).
template <class F>
Beklenen<F> SistemIslevi(const wchar_t* dll, const char* ad) {
  auto adres = SistemIslevAdresi(dll, ad);
  if (!adres) return adres.hata();
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(*adres));
}

}  // namespace yorvel::platform
