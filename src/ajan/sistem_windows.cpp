#include <windows.h>
#include <shellapi.h>

#include "ajan/sistem.h"
#include "platform/islev_windows.h"
#include "platform/metin_windows.h"

namespace yorvel::ajan {

namespace {

using DpiBaglamiFn = BOOL(WINAPI*)(HANDLE);
using DpiFarkindaFn = BOOL(WINAPI*)();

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
  for (int i = 1; i < n; ++i) sonuc.push_back(platform::Dar(wargv[i]));
  LocalFree(wargv);
  return sonuc;
}

void dpiAyarla() {
  // Looked up by name: SetProcessDpiAwarenessContext exists from Windows 10 (1607) on, and the
  // per-monitor (v2) context it is given here from 1703 on; older systems get system awareness.
  // The manifest declares the same, so on most systems both calls find it set already.
  static const auto baglam = platform::SistemIslevi<DpiBaglamiFn>(L"user32.dll", "SetProcessDpiAwarenessContext");
  static const auto farkinda = platform::SistemIslevi<DpiFarkindaFn>(L"user32.dll", "SetProcessDPIAware");
  // -4: per-monitor awareness, version 2.
  if (baglam && (*baglam)(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))) != 0) return;
  if (farkinda) (void)(*farkinda)();
}

std::string cihazAdi() {
  wchar_t ad[256] = {};
  DWORD boy = 256;
  if (GetComputerNameExW(ComputerNamePhysicalDnsHostname, ad, &boy) && boy > 0) {
    std::string s = platform::Dar(std::wstring_view(ad, boy));
    if (!s.empty()) return s;
  }
  return "cihaz";
}

}  // namespace yorvel::ajan
