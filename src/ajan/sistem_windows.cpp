#include <windows.h>
#include <shellapi.h>

#include "ajan/sistem.h"
#include "ajan/win_metin.h"

namespace yorvel::ajan {

namespace {

using DpiBaglamiFn = BOOL(WINAPI*)(HANDLE);
using DpiFarkindaFn = BOOL(WINAPI*)();

// user32 entry points, looked up by name on first use.
struct Dpi {
  DpiBaglamiFn baglam = nullptr;
  DpiFarkindaFn farkinda = nullptr;
  Dpi() {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (user32 == nullptr) return;
    baglam = reinterpret_cast<DpiBaglamiFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    farkinda = reinterpret_cast<DpiFarkindaFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
  }
};

}  // namespace

std::string_view PlatformMetni() { return "windows"; }

std::vector<std::string> KomutSatiri(int argc, char** argv) {
  std::vector<std::string> sonuc;
  int n = 0;
  LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wargv == nullptr) {
    for (int i = 1; i < argc; ++i) sonuc.emplace_back(argv[i]);
    return sonuc;
  }
  for (int i = 1; i < n; ++i) sonuc.push_back(Utf8(wargv[i]));
  LocalFree(wargv);
  return sonuc;
}

void dpiAyarla() {
  static const Dpi dpi;
  // -4: per-monitor awareness, version 2.
  if (dpi.baglam != nullptr && dpi.baglam(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))) != 0) return;
  if (dpi.farkinda != nullptr) dpi.farkinda();
}

std::string cihazAdi() {
  wchar_t ad[256] = {};
  DWORD boy = 256;
  if (GetComputerNameExW(ComputerNamePhysicalDnsHostname, ad, &boy) && boy > 0) {
    std::string s = Utf8(std::wstring_view(ad, boy));
    if (!s.empty()) return s;
  }
  return "cihaz";
}

}  // namespace yorvel::ajan
