#include <windows.h>

#include <mutex>
#include <thread>

#include "ajan/sinyal_izleyici.h"
#include "platform/tutamak_windows.h"
#include "ui/user32_windows.h"

namespace yorvel::ajan {

namespace {

std::mutex& kilit() {
  static std::mutex* k = new std::mutex;
  return *k;
}

IptalFn& kayitli() {
  static IptalFn* f = new IptalFn;
  return *f;
}

BOOL WINAPI isleyici(DWORD olay) {
  switch (olay) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: {
      IptalFn f;
      {
        std::lock_guard<std::mutex> k(kilit());
        f = kayitli();
      }
      if (f) f();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// A GUI program gets no signal when the logon session ends or another program asks it to close:
// Windows asks its top-level windows instead. A hidden one, on a thread of its own, takes those
// requests as the termination signal. The end of the session waits (a few seconds at most) until
// the agent has wound down, since the process may be ended as soon as the answer is given.
constexpr wchar_t kSinif[] = L"VelnorYorvelOturumSonu";
constexpr UINT kDur = WM_APP + 1;
constexpr DWORD kKapanisBeklemesiMs = 4000;

// Raised by the watcher's end, which comes after the agent's last line.
HANDLE& kapandiOlayi() {
  static HANDLE h = nullptr;
  return h;
}

void iptalEt() {
  IptalFn f;
  {
    std::lock_guard<std::mutex> k(kilit());
    f = kayitli();
  }
  if (f) f();
}

LRESULT CALLBACK pencereIslevi(HWND h, UINT mesaj, WPARAM w, LPARAM l) {
  auto u = ui::User32Islevleri();
  switch (mesaj) {
    case WM_QUERYENDSESSION:
      return TRUE;  // the session may end; the agent winds down when it does
    case WM_ENDSESSION:
      if (w != FALSE) {
        iptalEt();
        if (kapandiOlayi() != nullptr) WaitForSingleObject(kapandiOlayi(), kKapanisBeklemesiMs);
      }
      return 0;
    case WM_CLOSE:
      iptalEt();
      return 0;
    case kDur:
      if (u) {
        (*u)->DestroyWindow(h);
        (*u)->PostQuitMessage(0);
      }
      return 0;
    default:
      return u ? (*u)->DefWindowProcW(h, mesaj, w, l) : 0;
  }
}

// The hidden window's thread: creates the window, hands its handle over and runs its messages.
void pencereDongusu(HWND* pencere, HANDLE hazir) {
  auto u = ui::User32Islevleri();
  if (!u) {
    SetEvent(hazir);
    return;
  }
  HMODULE m = GetModuleHandleW(nullptr);
  WNDCLASSEXW s{};
  s.cbSize = sizeof s;
  s.lpfnWndProc = pencereIslevi;
  s.hInstance = m;
  s.lpszClassName = kSinif;
  (void)(*u)->RegisterClassExW(&s);  // registered already by an earlier watcher of this process: fine
  // Top-level and never shown: a message-only window would not be asked about the session's end.
  *pencere = (*u)->CreateWindowExW(0, kSinif, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, m, nullptr);
  SetEvent(hazir);
  if (*pencere == nullptr) return;
  MSG msg;
  while ((*u)->GetMessageW(&msg, nullptr, 0, 0) > 0) {
    (*u)->TranslateMessage(&msg);
    (*u)->DispatchMessageW(&msg);
  }
}

class WindowsIzleyici final : public SinyalIzleyici {
 public:
  explicit WindowsIzleyici(IptalFn iptal) {
    {
      std::lock_guard<std::mutex> k(kilit());
      kayitli() = std::move(iptal);
    }
    SetConsoleCtrlHandler(isleyici, TRUE);
    kapandi_ = platform::Tutamak(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    kapandiOlayi() = kapandi_.Al();
    platform::Tutamak hazir(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (hazir.Al() == nullptr) return;
    is_ = std::thread(pencereDongusu, &pencere_, hazir.Al());
    WaitForSingleObject(hazir.Al(), INFINITE);
  }
  ~WindowsIzleyici() override {
    // The agent has wound down: a session's end that waits may let the process go.
    if (kapandi_.Al() != nullptr) SetEvent(kapandi_.Al());
    if (pencere_ != nullptr) {
      if (auto u = ui::User32Islevleri()) (*u)->PostMessageW(pencere_, kDur, 0, 0);
    }
    if (is_.joinable()) is_.join();
    kapandiOlayi() = nullptr;
    SetConsoleCtrlHandler(isleyici, FALSE);
    std::lock_guard<std::mutex> k(kilit());
    kayitli() = nullptr;
  }

 private:
  platform::Tutamak kapandi_;
  HWND pencere_ = nullptr;
  std::thread is_;
};

}  // namespace

std::unique_ptr<SinyalIzleyici> sinyalleriIzle(IptalFn iptal) {
  return std::make_unique<WindowsIzleyici>(std::move(iptal));
}

}  // namespace yorvel::ajan
