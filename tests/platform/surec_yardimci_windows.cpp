// The child of the process runner's tests on Windows:
//   cikis N        exits with N (all 32 bits)
//   yaz N          prints N bytes: "a"s, then "SON"
//   oku            prints the first line of its input
//   torun <file>   starts "uyu" as a child of its own, writes "<own id> <child id>\n" to <file> and
//                  waits for ever
//   uyu            waits for ever
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

void ciktiya(const std::string& s) {
  DWORD n = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::wstring kip = argv[1];
  if (kip == L"cikis" && argc == 3) ExitProcess(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10)));
  if (kip == L"yaz" && argc == 3) {
    const std::size_t n = std::wcstoul(argv[2], nullptr, 10);
    ciktiya(std::string(n - 3, 'a') + "SON");
    return 0;
  }
  if (kip == L"oku") {
    std::string satir;
    char c;
    DWORD n = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr) && n == 1 && c != '\n') satir += c;
    ciktiya(satir + "\n");
    return 0;
  }
  if (kip == L"torun" && argc == 3) {
    wchar_t yol[MAX_PATH];
    GetModuleFileNameW(nullptr, yol, MAX_PATH);
    std::wstring satir = L"\"" + std::wstring(yol) + L"\" uyu";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, satir.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 3;
    const std::string kayit = std::to_string(GetCurrentProcessId()) + " " + std::to_string(pi.dwProcessId) + "\n";
    const std::wstring hedef = std::wstring(argv[2]) + L".yeni";
    HANDLE h = CreateFileW(hedef.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, kayit.data(), static_cast<DWORD>(kayit.size()), &n, nullptr);
    CloseHandle(h);
    MoveFileExW(hedef.c_str(), argv[2], MOVEFILE_REPLACE_EXISTING);
    Sleep(INFINITE);
  }
  if (kip == L"uyu") Sleep(INFINITE);
  return 2;
}
