// A stand-in for the package manager under Wine. It writes its arguments, one a line, to the file
// named by SAHTE_WINGET_KAYIT, then does what SAHTE_WINGET_KIP says: "olustur:<file>" creates that
// file and exits 0; "basarisiz" prints to both streams and exits 0x8A15002B; "asili:<file>" starts
// a child of its own that hangs, writes the child's process id to <file> and hangs too.
#include <windows.h>

#include <string>

namespace {

std::wstring ortam(const wchar_t* ad) {
  wchar_t d[1024];
  const DWORD n = GetEnvironmentVariableW(ad, d, 1024);
  return n > 0 && n < 1024 ? std::wstring(d, n) : std::wstring();
}

void yaz(const std::wstring& yol, const std::string& metin) {
  HANDLE h = CreateFileW(yol.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD n = 0;
  WriteFile(h, metin.data(), static_cast<DWORD>(metin.size()), &n, nullptr);
  CloseHandle(h);
}

std::string dar(const wchar_t* s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string d(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, d.data(), n, nullptr, nullptr);
  return d;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring kip = ortam(L"SAHTE_WINGET_KIP");
  if (kip == L"cocuk") {
    Sleep(INFINITE);
    return 0;
  }
  std::string argumanlar;
  for (int i = 1; i < argc; ++i) argumanlar += dar(argv[i]) + "\n";
  yaz(ortam(L"SAHTE_WINGET_KAYIT"), argumanlar);

  if (kip.rfind(L"olustur:", 0) == 0) {
    yaz(kip.substr(8), "");
    return 0;
  }
  if (kip == L"basarisiz") {
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "Paket bulundu\r\n", 15, &n, nullptr);
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "Kurulum basarisiz\r\n", 19, &n, nullptr);
    return static_cast<int>(0x8A15002Bu);
  }
  if (kip.rfind(L"asili:", 0) == 0) {
    SetEnvironmentVariableW(L"SAHTE_WINGET_KIP", L"cocuk");
    wchar_t kendi[MAX_PATH];
    GetModuleFileNameW(nullptr, kendi, MAX_PATH);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring satir = L"cocuk";
    if (CreateProcessW(kendi, satir.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      yaz(kip.substr(6), std::to_string(pi.dwProcessId));
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    Sleep(INFINITE);
  }
  return 2;
}
