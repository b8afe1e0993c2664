#include <windows.h>

#include <mutex>

#include "ajan/sinyal_izleyici.h"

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

class WindowsIzleyici final : public SinyalIzleyici {
 public:
  explicit WindowsIzleyici(IptalFn iptal) {
    {
      std::lock_guard<std::mutex> k(kilit());
      kayitli() = std::move(iptal);
    }
    SetConsoleCtrlHandler(isleyici, TRUE);
  }
  ~WindowsIzleyici() override {
    SetConsoleCtrlHandler(isleyici, FALSE);
    std::lock_guard<std::mutex> k(kilit());
    kayitli() = nullptr;
  }
};

}  // namespace

std::unique_ptr<SinyalIzleyici> sinyalleriIzle(IptalFn iptal) {
  return std::make_unique<WindowsIzleyici>(std::move(iptal));
}

}  // namespace yorvel::ajan
