#include "ui/oturum_penceresi_windows.h"

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/islev_windows.h"
#include "platform/metin_windows.h"
#include "ui/kutu_icerigi.h"
#include "ui/user32_windows.h"

namespace yorvel::ui {
namespace {

constexpr UINT kDurumMesaji = WM_APP + 1;  // the status line changed
constexpr int kDurumSatiri = 100;
constexpr int kIlerleme = 101;
constexpr wchar_t kSinif[] = L"YorvelOturumPenceresi";

const Hata& errPencereKapandi() {
  static const Hata h = Hata::Yeni("oturum penceresi kapandı");
  return h;
}

// What the window's thread and the object in the caller's hands share.
struct Pencere {
  const User32* u = nullptr;
  SinyalPtr acildi = Sinyal::Yeni();
  SinyalPtr kesildi = Sinyal::Yeni();
  std::mutex kilit;  // guards the fields below
  // Null again once the window is being destroyed (cleared on its own thread): every post is made
  // under `kilit`, so none reaches a handle that the system may have given to another window.
  HWND hwnd = nullptr;
  bool durumBekliyor = false;  // a status message is on its way: later texts ride on it
  std::wstring durum;
  Hata acilisHatasi;
  Hata bitisHatasi;
};

// The window of this thread; each window has a thread of its own.
thread_local Pencere* tPencere = nullptr;

// One line: line ends, tabs and NUL characters become blanks.
std::wstring satir(std::string_view metin) {
  std::wstring s = platform::Genis(metin);
  for (wchar_t& c : s)
    if (c == L'\r' || c == L'\n' || c == L'\t' || c == L'\0') c = L' ';
  return s;
}

LRESULT CALLBACK pencereIslevi(HWND h, UINT mesaj, WPARAM w, LPARAM l) {
  Pencere* p = tPencere;
  switch (mesaj) {
    case WM_COMMAND:
      if (LOWORD(w) == IDCANCEL) {  // "Kes", or Escape
        p->u->DestroyWindow(h);
        return 0;
      }
      break;
    case WM_CLOSE:  // the title bar's close button, or a close request
      p->u->DestroyWindow(h);
      return 0;
    case kDurumMesaji: {
      std::wstring metin;
      {
        std::lock_guard<std::mutex> k(p->kilit);
        metin = p->durum;
        p->durumBekliyor = false;
      }
      HWND satirPenceresi = p->u->GetDlgItem(h, kDurumSatiri);
      if (satirPenceresi != nullptr) p->u->SetWindowTextW(satirPenceresi, metin.c_str());
      return 0;
    }
    case WM_DESTROY:
      p->u->PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> k(p->kilit);
      p->hwnd = nullptr;
      break;
    }
    default:
      break;
  }
  return p->u->DefWindowProcW(h, mesaj, w, l);
}

// The common controls of the moving bar; without them the window still works, only barless.
void ortakDenetimler() {
  static const bool hazir = [] {
    auto f = platform::SistemIslevi<decltype(&::InitCommonControlsEx)>(L"comctl32.dll", "InitCommonControlsEx");
    if (!f) return false;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
    return (*f)(&icc) != FALSE;
  }();
  (void)hazir;
}

// The system's message font (the caller deletes it), or null.
HFONT mesajYazisi(const User32& u, int& yukseklik) {
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof(m);
  yukseklik = 12;
  if (!u.SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(m), &m, 0)) return nullptr;
  if (m.lfMessageFont.lfHeight != 0) yukseklik = std::abs(static_cast<int>(m.lfMessageFont.lfHeight));
  auto yarat = platform::SistemIslevi<decltype(&::CreateFontIndirectW)>(L"gdi32.dll", "CreateFontIndirectW");
  return yarat ? (*yarat)(&m.lfMessageFont) : nullptr;
}

void yaziSil(HFONT yazi) {
  if (yazi == nullptr) return;
  auto sil = platform::SistemIslevi<decltype(&::DeleteObject)>(L"gdi32.dll", "DeleteObject");
  if (sil) (*sil)(yazi);
}

Hata sinifKaydet(const User32& u) {
  static const Hata h = [&u]() -> Hata {
    WNDCLASSEXW s{};
    s.cbSize = sizeof(s);
    s.lpfnWndProc = pencereIslevi;
    s.hInstance = GetModuleHandleW(nullptr);
    s.hCursor = u.LoadCursorW(nullptr, IDC_ARROW);
    s.hbrBackground = u.GetSysColorBrush(COLOR_BTNFACE);
    s.lpszClassName = kSinif;
    if (u.RegisterClassExW(&s) == 0) return platform::SistemHatasi("RegisterClassExW", GetLastError());
    return {};
  }();
  return h;
}

// Builds the window and its controls on this thread; the window handle, or the error.
Beklenen<HWND> olustur(Pencere& p, const std::wstring& baslik, HFONT yazi, int yaziYuksekligi) {
  const User32& u = *p.u;
  if (Hata h = sinifKaydet(u)) return h;
  ortakDenetimler();
  // Sizes are laid out for a 12-pixel message font and grow with the system's.
  auto o = [yaziYuksekligi](int x) { return MulDiv(x, yaziYuksekligi, 12); };
  const int en = o(380), boy = o(116);
  const DWORD stil = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  const DWORD ekStil = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT r{0, 0, en, boy};
  u.AdjustWindowRectEx(&r, stil, FALSE, ekStil);
  // Bottom right of the work area, where it stays out of the way of what the operator looks at.
  RECT alan{0, 0, u.GetSystemMetrics(SM_CXSCREEN), u.GetSystemMetrics(SM_CYSCREEN)};
  u.SystemParametersInfoW(SPI_GETWORKAREA, 0, &alan, 0);
  const int pEn = r.right - r.left, pBoy = r.bottom - r.top;
  const int x = alan.right - pEn - o(16), y = alan.bottom - pBoy - o(16);
  HINSTANCE m = GetModuleHandleW(nullptr);
  HWND h = u.CreateWindowExW(ekStil, kSinif, baslik.c_str(), stil, x, y, pEn, pBoy, nullptr, nullptr, m, nullptr);
  if (h == nullptr) return platform::SistemHatasi("CreateWindowExW", GetLastError());

  std::wstring durum;
  {
    std::lock_guard<std::mutex> k(p.kilit);
    durum = p.durum;
  }
  auto cocuk = [&](const wchar_t* sinif, const wchar_t* metin, DWORD s, int id, int cx, int cy, int cen,
                   int cboy) {
    HWND c = u.CreateWindowExW(0, sinif, metin, WS_CHILD | WS_VISIBLE | s, o(cx), o(cy), o(cen), o(cboy), h,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m, nullptr);
    if (c != nullptr && yazi != nullptr) u.SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(yazi), FALSE);
    return c;
  };
  cocuk(L"STATIC", durum.c_str(), SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kDurumSatiri, 12, 14, 356, 20);
  HWND bar = cocuk(PROGRESS_CLASSW, L"", PBS_MARQUEE, kIlerleme, 12, 42, 356, 18);
  if (bar != nullptr) u.SendMessageW(bar, PBM_SETMARQUEE, TRUE, 30);
  cocuk(L"BUTTON", L"OK", BS_PUSHBUTTON | WS_DISABLED, IDOK, 184, 76, 88, 28);
  const std::wstring kes = platform::Genis(kKes);
  HWND kesDugmesi = cocuk(L"BUTTON", kes.c_str(), BS_DEFPUSHBUTTON | WS_TABSTOP, IDCANCEL, 280, 76, 88, 28);
  u.ShowWindow(h, SW_SHOWNORMAL);
  if (kesDugmesi != nullptr) u.SetFocus(kesDugmesi);
  return h;
}

// The window's thread: builds it, runs its message loop until it has gone, then raises Kesildi.
void pencereIsi(std::shared_ptr<Pencere> p, std::wstring baslik) {
  tPencere = p.get();
  const User32& u = *p->u;
  int yaziYuksekligi = 12;
  HFONT yazi = mesajYazisi(u, yaziYuksekligi);
  auto h = olustur(*p, baslik, yazi, yaziYuksekligi);
  if (!h) {
    yaziSil(yazi);
    {
      std::lock_guard<std::mutex> k(p->kilit);
      p->acilisHatasi = h.hata();
    }
    p->acildi->Ver();
    return;
  }
  {
    std::lock_guard<std::mutex> k(p->kilit);
    p->hwnd = *h;
  }
  p->acildi->Ver();

  MSG m;
  BOOL r;
  while ((r = u.GetMessageW(&m, nullptr, 0, 0)) > 0) {
    if (u.IsDialogMessageW(*h, &m)) continue;  // Tab, Enter and Escape as in a dialog
    u.TranslateMessage(&m);
    u.DispatchMessageW(&m);
  }
  if (r < 0) {
    Hata hata = platform::SistemHatasi("GetMessageW", GetLastError());
    u.DestroyWindow(*h);
    std::lock_guard<std::mutex> k(p->kilit);
    p->bitisHatasi = hata;
  }
  {
    std::lock_guard<std::mutex> k(p->kilit);
    p->hwnd = nullptr;
  }
  yaziSil(yazi);
  tPencere = nullptr;
  p->kesildi->Ver();  // last: the caller may destroy everything from here on
}

class PencereOturumu final : public OturumPenceresi {
 public:
  PencereOturumu(std::shared_ptr<Pencere> p, std::thread is) : p_(std::move(p)), is_(std::move(is)) {}

  ~PencereOturumu() override {
    kapatVeBekle();
    if (!is_.joinable()) return;
    if (is_.get_id() == std::this_thread::get_id())
      is_.detach();  // destroyed from a Kesildi callback on the window's own thread
    else
      is_.join();
  }

  // One status message at a time is on its way; a newer text replaces the one it will show, so
  // that a caller cannot fill the window's queue and crowd out the close request.
  Hata Durum(std::string_view metin) override {
    if (p_->kesildi->Verildi()) return errPencereKapandi();
    std::wstring s = satir(metin);
    std::lock_guard<std::mutex> k(p_->kilit);
    if (p_->hwnd == nullptr) return errPencereKapandi();
    p_->durum = std::move(s);
    if (p_->durumBekliyor) return {};
    if (!p_->u->PostMessageW(p_->hwnd, kDurumMesaji, 0, 0)) return errPencereKapandi();
    p_->durumBekliyor = true;
    return {};
  }

  Hata Kapat() override {
    kapatVeBekle();
    if (is_.joinable() && is_.get_id() != std::this_thread::get_id()) is_.join();
    std::lock_guard<std::mutex> k(p_->kilit);
    return p_->bitisHatasi;
  }

  SinyalPtr Kesildi() override { return p_->kesildi; }

 private:
  // Asks the window to close; true when the request is on its way or the window has gone.
  bool kapatIste() {
    std::lock_guard<std::mutex> k(p_->kilit);
    return p_->hwnd == nullptr || p_->u->PostMessageW(p_->hwnd, WM_CLOSE, 0, 0);
  }
  // Asks until the request is on its way (a full queue refuses it), then waits until the window
  // has gone: the end of a session never hangs on a lost request.
  void kapatVeBekle() {
    while (!kapatIste() && !p_->kesildi->Bekle(std::chrono::milliseconds(100))) {
    }
    p_->kesildi->Bekle();
  }

  std::shared_ptr<Pencere> p_;
  std::thread is_;
};

}  // namespace

Beklenen<std::unique_ptr<OturumPenceresi>> PencereOturumuAc(std::string_view baslik) {
  auto u = User32Islevleri();
  if (!u) return Hata::Sar("oturum penceresi açılamadı: ", u.hata());
  return PencereOturumuAc(baslik, **u);
}

Beklenen<std::unique_ptr<OturumPenceresi>> PencereOturumuAc(std::string_view baslik, const User32& u) {
  if (NulVar(baslik)) return Hata::Yeni("oturum penceresi başlığı NUL karakteri içeriyor");
  auto p = std::make_shared<Pencere>();
  p->u = &u;
  p->durum = satir(kOturumIlkSatir);
  std::thread is;
  try {
    is = std::thread(pencereIsi, p, platform::Genis(baslik.empty() ? kVarsayilanBaslik : baslik));
  } catch (const std::system_error& e) {
    return Hata::Yeni(std::string("oturum penceresi açılamadı: ") + e.what());
  }
  p->acildi->Bekle();
  Hata h;
  {
    std::lock_guard<std::mutex> k(p->kilit);
    h = p->acilisHatasi;
  }
  if (h) {
    is.join();
    return Hata::Sar("oturum penceresi açılamadı: ", h);
  }
  return std::unique_ptr<OturumPenceresi>(std::make_unique<PencereOturumu>(std::move(p), std::move(is)));
}

}  // namespace yorvel::ui
