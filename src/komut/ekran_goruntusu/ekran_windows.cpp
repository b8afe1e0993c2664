// Screen capture with GDI: the monitors in the system's order with the primary moved to the front,
// each rectangle copied with BitBlt from the screen's device context into a top-down 32-bit DIB.
// The thread is made per-monitor DPI aware for the call (where the system has it), so rectangles
// and pixels are physical. gdi32 is loaded from the system folder on first use.
#include <windows.h>

#include <algorithm>

#include "komut/ekran_goruntusu/ekran.h"
#include "platform/islev_windows.h"

namespace yorvel::komut {
namespace {

using SetThreadDpiAwarenessContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

// Per-monitor DPI awareness on this thread for as long as it lives (Windows 10 1607 and later).
class DpiKapsami {
 public:
  DpiKapsami() {
    if (islev_) eski_ = (*islev_)(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (islev_ && eski_ == nullptr) eski_ = (*islev_)(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  }
  ~DpiKapsami() {
    if (islev_ && eski_ != nullptr) (*islev_)(eski_);
  }
  DpiKapsami(const DpiKapsami&) = delete;
  DpiKapsami& operator=(const DpiKapsami&) = delete;

 private:
  Beklenen<SetThreadDpiAwarenessContextFn> islev_ =
      platform::SistemIslevi<SetThreadDpiAwarenessContextFn>(L"user32.dll", "SetThreadDpiAwarenessContext");
  DPI_AWARENESS_CONTEXT eski_ = nullptr;
};

struct Gdi {
  decltype(&CreateCompatibleDC) createCompatibleDC = nullptr;
  decltype(&CreateDIBSection) createDIBSection = nullptr;
  decltype(&SelectObject) selectObject = nullptr;
  decltype(&BitBlt) bitBlt = nullptr;
  decltype(&DeleteObject) deleteObject = nullptr;
  decltype(&DeleteDC) deleteDC = nullptr;
  decltype(&GdiFlush) gdiFlush = nullptr;
};

template <class F>
bool bul(const char* ad, F& hedef) {
  auto f = platform::SistemIslevi<F>(L"gdi32.dll", ad);
  if (f) hedef = *f;
  return static_cast<bool>(f);
}

const Gdi* gdi() {
  static const Gdi* g = []() -> const Gdi* {
    static Gdi f;
    const bool tamam = bul("CreateCompatibleDC", f.createCompatibleDC) && bul("CreateDIBSection", f.createDIBSection) &&
                       bul("SelectObject", f.selectObject) && bul("BitBlt", f.bitBlt) &&
                       bul("DeleteObject", f.deleteObject) && bul("DeleteDC", f.deleteDC) &&
                       bul("GdiFlush", f.gdiFlush);
    return tamam ? &f : nullptr;
  }();
  return g;
}

struct Liste {
  std::vector<EkranAlani> alanlar;
  std::size_t birincil = 0;
  bool birincilVar = false;
};

BOOL CALLBACK monitorEkle(HMONITOR m, HDC, LPRECT, LPARAM veri) {
  auto* l = reinterpret_cast<Liste*>(veri);
  MONITORINFO bilgi{};
  bilgi.cbSize = sizeof bilgi;
  if (!GetMonitorInfoW(m, &bilgi)) return TRUE;
  const RECT& r = bilgi.rcMonitor;
  if ((bilgi.dwFlags & MONITORINFOF_PRIMARY) != 0 && !l->birincilVar) {
    l->birincil = l->alanlar.size();
    l->birincilVar = true;
  }
  l->alanlar.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
  return TRUE;
}

class GdiYakalayici final : public EkranYakalayici {
 public:
  std::vector<EkranAlani> Ekranlar() override {
    DpiKapsami dpi;
    Liste l;
    if (!EnumDisplayMonitors(nullptr, nullptr, &monitorEkle, reinterpret_cast<LPARAM>(&l))) return {};
    if (l.birincilVar && l.birincil > 0)
      std::rotate(l.alanlar.begin(), l.alanlar.begin() + static_cast<std::ptrdiff_t>(l.birincil),
                  l.alanlar.begin() + static_cast<std::ptrdiff_t>(l.birincil) + 1);
    return l.alanlar;
  }

  Beklenen<Goruntu> Yakala(const EkranAlani& a) override {
    if (a.genislik <= 0 || a.yukseklik <= 0) return Hata::Yeni("komut: ekran alanı boş");
    const Gdi* g = gdi();
    if (g == nullptr) return Hata::Yeni("komut: gdi32 yüklenemedi");
    DpiKapsami dpi;
    HDC ekran = GetDC(nullptr);
    if (ekran == nullptr) return Hata::Yeni("komut: ekranın aygıt bağlamı alınamadı");
    Beklenen<Goruntu> sonuc = Hata::Yeni("komut: ekran kopyalanamadı");
    HDC bellek = g->createCompatibleDC(ekran);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = a.genislik;
    bi.bmiHeader.biHeight = -a.yukseklik;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bitler = nullptr;
    HBITMAP bmp = bellek != nullptr ? g->createDIBSection(bellek, &bi, DIB_RGB_COLORS, &bitler, nullptr, 0) : nullptr;
    if (bmp != nullptr && bitler != nullptr) {
      HGDIOBJ eski = g->selectObject(bellek, bmp);
      if (g->bitBlt(bellek, 0, 0, a.genislik, a.yukseklik, ekran, a.x, a.y, SRCCOPY | CAPTUREBLT)) {
        g->gdiFlush();
        Goruntu r;
        r.genislik = a.genislik;
        r.yukseklik = a.yukseklik;
        const std::size_t n = static_cast<std::size_t>(a.genislik) * static_cast<std::size_t>(a.yukseklik);
        r.piksel.resize(n * 4);
        const auto* s = static_cast<const std::uint8_t*>(bitler);
        for (std::size_t i = 0; i < n; ++i) {  // BGRX to opaque RGBA
          r.piksel[i * 4] = s[i * 4 + 2];
          r.piksel[i * 4 + 1] = s[i * 4 + 1];
          r.piksel[i * 4 + 2] = s[i * 4];
          r.piksel[i * 4 + 3] = 255;
        }
        sonuc = std::move(r);
      }
      g->selectObject(bellek, eski);
    }
    if (bmp != nullptr) g->deleteObject(bmp);
    if (bellek != nullptr) g->deleteDC(bellek);
    ReleaseDC(nullptr, ekran);
    return sonuc;
  }
};

}  // namespace

std::shared_ptr<EkranYakalayici> YerelEkranYakalayici() { return std::make_shared<GdiYakalayici>(); }

}  // namespace yorvel::komut
