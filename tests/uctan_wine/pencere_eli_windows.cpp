// The hand of the whole-road tests under Wine: it sees the windows titled "Velnor uzak destek" of
// every program on the desktop, with what they show, presses their buttons, and starts the agent
// with a data folder of the test's own.
//   pencere_eli liste                      one line for each such window
//   pencere_eli bekle TUR HARIC SANIYE     waits for a window of kind TUR (kod, onay, oturum, bilgi)
//                                          other than window HARIC (0: any); its line
//   pencere_eli kalmadi TUR SANIYE         waits until no window of kind TUR is left
//   pencere_eli gitti PENCERE SANIYE       waits until window PENCERE no longer exists
//   pencere_eli tikla PENCERE DUGME        presses (BM_CLICK) the button with control id DUGME
//   pencere_eli sureci PENCERE             the process id of the program whose window PENCERE is
//   pencere_eli calistir YEREL PROGRAM ARG...
//                                          runs PROGRAM with LOCALAPPDATA=YEREL and this program's
//                                          standard handles, until it ends; its exit code. It ends
//                                          with this program (Wine keeps LOCALAPPDATA of its own,
//                                          whatever the caller's environment says).
// A window's line: HWND <tab> TUR <tab> TEXT, then <tab> ID:ENABLED:CAPTION for each button; tabs,
// line ends and backslashes in texts written as \t, \n and \\. Exit code 1 when a wait failed.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/metin_windows.h"

namespace {

using namespace std::chrono_literals;

struct Dugme {
  int id;
  bool etkin;
  std::wstring metin;
};

struct Pencere {
  HWND h;
  std::string tur;
  std::wstring metin;
  std::vector<Dugme> dugmeler;
};

std::wstring yazi(HWND h) {
  wchar_t b[4096];
  const int n = GetWindowTextW(h, b, 4096);
  return std::wstring(b, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::wstring sinif(HWND h) {
  wchar_t b[256];
  const int n = GetClassNameW(h, b, 256);
  return std::wstring(b, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The kind, by the captions of the buttons: the hook has relabelled those of the message boxes.
std::string turu(const Pencere& p, bool kutu) {
  for (const auto& d : p.dugmeler) {
    if (d.metin == L"Kabul et") return "onay";
    if (d.metin == L"Yeni kod üret") return "kod";
    if (d.metin == L"Kes") return "oturum";
  }
  return kutu ? "bilgi" : "bilinmeyen";
}

Pencere oku(HWND h) {
  Pencere p{h, {}, {}, {}};
  EnumChildWindows(
      h,
      [](HWND c, LPARAM l) -> BOOL {
        auto& q = *reinterpret_cast<Pencere*>(l);
        const std::wstring s = sinif(c);
        if (_wcsicmp(s.c_str(), L"Button") == 0) {
          q.dugmeler.push_back({GetDlgCtrlID(c), IsWindowEnabled(c) != FALSE, yazi(c)});
        } else if (_wcsicmp(s.c_str(), L"Static") == 0 && q.metin.empty()) {
          q.metin = yazi(c);  // the first text: the message, or the session window's status line
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&p));
  const HWND kutuMetni = GetDlgItem(h, 0xFFFF);
  if (kutuMetni != nullptr) p.metin = yazi(kutuMetni);
  p.tur = turu(p, sinif(h) == L"#32770");
  return p;
}

std::vector<Pencere> pencereler() {
  std::vector<HWND> v;
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        if (IsWindowVisible(h) && yazi(h) == L"Velnor uzak destek") reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&v));
  std::vector<Pencere> p;
  for (HWND h : v) p.push_back(oku(h));
  return p;
}

std::string kacisli(const std::wstring& w) {
  std::string s;
  for (char c : yorvel::platform::Dar(w)) {
    if (c == '\\') s += "\\\\";
    else if (c == '\n') s += "\\n";
    else if (c == '\t') s += "\\t";
    else if (c != '\r') s += c;
  }
  return s;
}

void yaz(const Pencere& p) {
  std::string s = std::to_string(reinterpret_cast<std::uintptr_t>(p.h)) + "\t" + p.tur + "\t" + kacisli(p.metin);
  for (const auto& d : p.dugmeler) s += "\t" + std::to_string(d.id) + ":" + (d.etkin ? "1" : "0") + ":" + kacisli(d.metin);
  s += "\n";
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

int listele() {
  for (const auto& p : pencereler()) yaz(p);
  return 0;
}

int bekle(const std::wstring& tur, HWND haric, int saniye, bool varolsun) {
  const std::string t = yorvel::platform::Dar(tur);
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(saniye);
  for (;;) {
    const auto v = pencereler();
    bool var = false;
    for (const auto& p : v) {
      if (p.tur != t || p.h == haric) continue;
      var = true;
      if (varolsun) {
        yaz(p);
        return 0;
      }
    }
    if (!varolsun && !var) return 0;
    if (std::chrono::steady_clock::now() >= son) {
      for (const auto& p : v) yaz(p);  // what is on screen instead
      return 1;
    }
    std::this_thread::sleep_for(50ms);
  }
}

int gitti(HWND h, int saniye) {
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(saniye);
  while (IsWindow(h)) {
    if (std::chrono::steady_clock::now() >= son) return 1;
    std::this_thread::sleep_for(50ms);
  }
  return 0;
}

HWND pencereDegeri(const wchar_t* s) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(_wcstoui64(s, nullptr, 10))); }

int tikla(HWND h, int id) {
  const HWND d = GetDlgItem(h, id);
  if (d == nullptr) return 1;
  // Posted: the box's own thread presses it, as it would a click, and this program does not wait
  // for the box's answer.
  return PostMessageW(d, BM_CLICK, 0, 0) ? 0 : 1;
}

int sureci(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  std::printf("%lu\n", static_cast<unsigned long>(pid));
  std::fflush(stdout);
  return pid != 0 ? 0 : 1;
}

// A command line argument in the quoting that the C runtime's parser undoes.
std::wstring tirnakli(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring s = L"\"";
  std::size_t ters = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++ters;
      continue;
    }
    s.append(c == L'"' ? 2 * ters + 1 : ters, L'\\');
    ters = 0;
    s += c;
  }
  s.append(2 * ters, L'\\');
  return s + L"\"";
}

int calistir(const std::wstring& yerel, int argc, wchar_t** argv) {
  SetEnvironmentVariableW(L"LOCALAPPDATA", yerel.c_str());
  std::wstring satir;
  for (int i = 0; i < argc; ++i) satir += (i ? L" " : L"") + tirnakli(argv[i]);
  // Its standard handles are this program's, so the caller reads its output.
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  for (DWORD no : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    SetHandleInformation(GetStdHandle(no), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // A job that ends the program when this one ends, however that happens.
  HANDLE is = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION sinir{};
  sinir.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (is != nullptr) SetInformationJobObject(is, JobObjectExtendedLimitInformation, &sinir, sizeof sinir);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, satir.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "pencere_eli: program başlatılamadı (%lu)\n", GetLastError());
    return 127;
  }
  if (is != nullptr) AssignProcessToJobObject(is, pi.hProcess);
  ResumeThread(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD kod = 1;
  GetExitCodeProcess(pi.hProcess, &kod);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (is != nullptr) CloseHandle(is);
  return static_cast<int>(kod);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring k = argc > 1 ? argv[1] : L"";
  if (k == L"liste" && argc == 2) return listele();
  if (k == L"bekle" && argc == 5) return bekle(argv[2], pencereDegeri(argv[3]), _wtoi(argv[4]), true);
  if (k == L"kalmadi" && argc == 4) return bekle(argv[2], nullptr, _wtoi(argv[3]), false);
  if (k == L"gitti" && argc == 4) return gitti(pencereDegeri(argv[2]), _wtoi(argv[3]));
  if (k == L"tikla" && argc == 4) return tikla(pencereDegeri(argv[2]), _wtoi(argv[3]));
  if (k == L"sureci" && argc == 3) return sureci(pencereDegeri(argv[2]));
  if (k == L"calistir" && argc >= 4) return calistir(argv[2], argc - 3, argv + 3);
  std::fprintf(stderr,
               "kullanım: pencere_eli liste | bekle TUR HARIC SANIYE | kalmadi TUR SANIYE | gitti PENCERE SANIYE |"
               " tikla PENCERE DUGME | sureci PENCERE |"
               " calistir YEREL PROGRAM ARG...\n");
  return 2;
}
