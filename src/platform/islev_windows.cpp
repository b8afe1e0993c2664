#include "platform/islev_windows.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/metin_windows.h"

namespace yorvel::platform {
namespace {

// LoadLibraryExW's LOAD_LIBRARY_SEARCH_SYSTEM32 needs an update that some Windows 7 machines lack;
// there the full path in the system folder does the same.
HMODULE sistemKlasorundenYukle(const wchar_t* dll) {
  HMODULE m = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (m != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return m;
  wchar_t klasor[MAX_PATH];
  const UINT n = GetSystemDirectoryW(klasor, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring yol(klasor, n);
  yol += L'\\';
  yol += dll;
  return LoadLibraryExW(yol.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

Beklenen<HMODULE> SistemKitapligi(const wchar_t* dll) {
  static std::mutex kilit;
  static std::map<std::wstring, HMODULE> yuklenenler;  // never freed: callers keep function addresses
  std::lock_guard k(kilit);
  const auto it = yuklenenler.find(dll);
  if (it != yuklenenler.end()) return it->second;
  HMODULE m = sistemKlasorundenYukle(dll);
  if (m == nullptr) return SistemHatasi("platform: " + Dar(dll) + " yüklenemedi", GetLastError());
  yuklenenler.emplace(dll, m);
  return m;
}

Beklenen<FARPROC> SistemIslevAdresi(const wchar_t* dll, const char* ad) {
  auto m = SistemKitapligi(dll);
  if (!m) return m.hata();
  FARPROC p = GetProcAddress(*m, ad);
  if (p == nullptr) {
    return SistemHatasi("platform: " + Dar(dll) + " içinde " + std::string(ad) + " yok", GetLastError());
  }
  return p;
}

}  // namespace yorvel::platform
