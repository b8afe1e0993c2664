// Screen capture on X11: the monitors of XRandR (the primary first; the whole screen when XRandR
// is missing), each captured through shared memory when the server offers it (XShm), else with
// XGetImage. libX11, libXrandr and libXext are loaded on first use, never linked: the idle agent
// does not need them. Without an X display (a pure Wayland session) there is nothing to capture.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "komut/ekran_goruntusu/ekran.h"
#include "platform/kitaplik_linux.h"

namespace yorvel::komut {
namespace {

struct X11Islevleri {
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
  decltype(&XDefaultScreen) defaultScreen = nullptr;
  decltype(&XDisplayWidth) displayWidth = nullptr;
  decltype(&XDisplayHeight) displayHeight = nullptr;
  decltype(&XDefaultVisual) defaultVisual = nullptr;
  decltype(&XDefaultDepth) defaultDepth = nullptr;
  decltype(&XGetImage) getImage = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  // XRandR and XShm: optional.
  decltype(&XRRGetMonitors) getMonitors = nullptr;
  decltype(&XRRFreeMonitors) freeMonitors = nullptr;
  decltype(&XShmQueryExtension) shmQuery = nullptr;
  decltype(&XShmCreateImage) shmCreateImage = nullptr;
  decltype(&XShmAttach) shmAttach = nullptr;
  decltype(&XShmDetach) shmDetach = nullptr;
  decltype(&XShmGetImage) shmGetImage = nullptr;
};

template <class F>
void bul(void* kitaplik, const char* ad, F& hedef) {
  if (kitaplik == nullptr) return;
  if (auto f = platform::KitaplikIslevi<F>(kitaplik, ad)) hedef = *f;
}

// An X error (a failed shared-memory attach, a window gone) is noted instead of ending the process,
// which is what Xlib's own handler does.
std::atomic<int> sonXHatasi{0};
int xHatasi(Display*, XErrorEvent* e) {
  sonXHatasi.store(e->error_code);
  return 0;
}

const X11Islevleri* x11() {
  static const X11Islevleri* islevler = [] () -> const X11Islevleri* {
    auto x = platform::KitaplikYukle({"libX11.so.6", "libX11.so"});
    if (!x) return nullptr;
    static X11Islevleri f;
    bul(*x, "XOpenDisplay", f.openDisplay);
    bul(*x, "XCloseDisplay", f.closeDisplay);
    bul(*x, "XDefaultRootWindow", f.defaultRootWindow);
    bul(*x, "XDefaultScreen", f.defaultScreen);
    bul(*x, "XDisplayWidth", f.displayWidth);
    bul(*x, "XDisplayHeight", f.displayHeight);
    bul(*x, "XDefaultVisual", f.defaultVisual);
    bul(*x, "XDefaultDepth", f.defaultDepth);
    bul(*x, "XGetImage", f.getImage);
    bul(*x, "XSync", f.sync);
    bul(*x, "XFree", f.free);
    bul(*x, "XSetErrorHandler", f.setErrorHandler);
    if (!f.openDisplay || !f.closeDisplay || !f.defaultRootWindow || !f.defaultScreen || !f.displayWidth ||
        !f.displayHeight || !f.defaultVisual || !f.defaultDepth || !f.getImage || !f.sync || !f.free ||
        !f.setErrorHandler)
      return nullptr;
    if (auto r = platform::KitaplikYukle({"libXrandr.so.2", "libXrandr.so"})) {
      bul(*r, "XRRGetMonitors", f.getMonitors);
      bul(*r, "XRRFreeMonitors", f.freeMonitors);
    }
    if (auto e = platform::KitaplikYukle({"libXext.so.6", "libXext.so"})) {
      bul(*e, "XShmQueryExtension", f.shmQuery);
      bul(*e, "XShmCreateImage", f.shmCreateImage);
      bul(*e, "XShmAttach", f.shmAttach);
      bul(*e, "XShmDetach", f.shmDetach);
      bul(*e, "XShmGetImage", f.shmGetImage);
    }
    f.setErrorHandler(&xHatasi);
    return &f;
  }();
  return islevler;
}

// One connection to the display named by DISPLAY, for one call.
struct Baglanti {
  const X11Islevleri* f;
  Display* d;
  explicit Baglanti(const X11Islevleri* x) : f(x), d(x != nullptr ? x->openDisplay(nullptr) : nullptr) {}
  ~Baglanti() {
    if (d != nullptr) f->closeDisplay(d);
  }
};

int kaydirma(unsigned long maske) {
  int k = 0;
  while (maske != 0 && (maske & 1) == 0) {
    maske >>= 1;
    ++k;
  }
  return k;
}

// The 32-bit pixels of a ZPixmap image with 8-bit colour masks. The usual layout (BGRX in memory)
// is used where it lies, kept alive by `sahip`; any other is copied out as opaque RGBA.
Beklenen<Goruntu> goruntuYap(const XImage& im, std::shared_ptr<const void> sahip) {
  const auto sekizBit = [](unsigned long m) { return (m >> kaydirma(m)) == 0xFF; };
  if (im.bits_per_pixel != 32 || !sekizBit(im.red_mask) || !sekizBit(im.green_mask) || !sekizBit(im.blue_mask))
    return Hata::Yeni("komut: ekranın piksel biçimi desteklenmiyor");
  const int kr = kaydirma(im.red_mask), kg = kaydirma(im.green_mask), kb = kaydirma(im.blue_mask);
  const bool buyukUclu = im.byte_order == MSBFirst;
  Goruntu g;
  g.genislik = im.width;
  g.yukseklik = im.height;
  if (!buyukUclu && kr == 16 && kg == 8 && kb == 0) {
    g.duzen = PikselDuzeni::BGRX;
    g.dis = std::shared_ptr<const std::uint8_t>(std::move(sahip), reinterpret_cast<const std::uint8_t*>(im.data));
    g.adim = static_cast<std::size_t>(im.bytes_per_line);
    return g;
  }
  g.piksel.resize(static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height) * 4);
  std::uint8_t* h = g.piksel.data();
  for (int y = 0; y < im.height; ++y) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(im.data) + static_cast<std::size_t>(y) * im.bytes_per_line;
    for (int x = 0; x < im.width; ++x, s += 4, h += 4) {
      const std::uint32_t p = buyukUclu ? (std::uint32_t{s[0]} << 24 | std::uint32_t{s[1]} << 16 |
                                           std::uint32_t{s[2]} << 8 | s[3])
                                        : (std::uint32_t{s[3]} << 24 | std::uint32_t{s[2]} << 16 |
                                           std::uint32_t{s[1]} << 8 | s[0]);
      h[0] = static_cast<std::uint8_t>(p >> kr);
      h[1] = static_cast<std::uint8_t>(p >> kg);
      h[2] = static_cast<std::uint8_t>(p >> kb);
      h[3] = 255;
    }
  }
  return g;
}

// Our mapping of a shared-memory segment, undone when the last image that looks at it goes (the
// server has let go of it already, and the segment is marked for removal).
class Bolum {
 public:
  explicit Bolum(void* adres) : adres_(adres) {}
  Bolum(const Bolum&) = delete;
  Bolum& operator=(const Bolum&) = delete;
  ~Bolum() { ::shmdt(adres_); }

 private:
  void* adres_;
};

// The pages of a fresh segment made and mapped before the server writes into it, half of them on a
// second thread: otherwise the server takes one fault per page while it copies, alone on one core
// (a fault is dear on a virtual machine). Our own mapping of them is made at the same time, so
// reading the capture afterwards takes no faults either. Nothing happens where the kernel does not
// know the advice.
void onceDoldur(void* adres, std::size_t boy) {
  const std::size_t sayfa = 4096;
  const std::size_t yari = boy / 2 / sayfa * sayfa;
  auto doldur = [](void* a, std::size_t n) { ::madvise(a, n, MADV_POPULATE_WRITE); };
  std::thread ikinci;
  try {
    ikinci = std::thread(doldur, static_cast<char*>(adres) + yari, boy - yari);
  } catch (const std::system_error&) {
  }
  if (ikinci.joinable()) {
    doldur(adres, yari);
    ikinci.join();
  } else {
    doldur(adres, boy);
  }
}

// Through a shared-memory segment; nothing when the server cannot do it (a remote display). The
// image looks at the segment itself rather than at a copy: scaling and encoding read it directly.
std::optional<Beklenen<Goruntu>> shmIle(const Baglanti& b, const EkranAlani& a) {
  const auto* f = b.f;
  if (!f->shmQuery || !f->shmCreateImage || !f->shmAttach || !f->shmDetach || !f->shmGetImage) return std::nullopt;
  if (!f->shmQuery(b.d)) return std::nullopt;
  const int ekran = f->defaultScreen(b.d);
  XShmSegmentInfo bilgi{};
  XImage* im = f->shmCreateImage(b.d, f->defaultVisual(b.d, ekran), static_cast<unsigned>(f->defaultDepth(b.d, ekran)),
                                 ZPixmap, nullptr, &bilgi, static_cast<unsigned>(a.genislik),
                                 static_cast<unsigned>(a.yukseklik));
  if (im == nullptr) return std::nullopt;
  std::optional<Beklenen<Goruntu>> sonuc;
  const std::size_t boy = static_cast<std::size_t>(im->bytes_per_line) * static_cast<std::size_t>(im->height);
  bilgi.shmid = ::shmget(IPC_PRIVATE, boy, IPC_CREAT | 0600);
  if (bilgi.shmid >= 0) {
    void* adres = ::shmat(bilgi.shmid, nullptr, 0);
    if (adres != reinterpret_cast<void*>(-1)) {
      auto bolum = std::make_shared<const Bolum>(adres);
      bilgi.shmaddr = im->data = static_cast<char*>(adres);
      bilgi.readOnly = False;
      onceDoldur(adres, boy);
      sonXHatasi.store(0);
      if (f->shmAttach(b.d, &bilgi)) {
        f->sync(b.d, False);
        ::shmctl(bilgi.shmid, IPC_RMID, nullptr);  // the server has it now: gone once both detach
        if (sonXHatasi.load() == 0) {
          const bool alindi = f->shmGetImage(b.d, f->defaultRootWindow(b.d), im, a.x, a.y, AllPlanes);
          f->shmDetach(b.d, &bilgi);
          f->sync(b.d, False);
          if (alindi && sonXHatasi.load() == 0) sonuc = goruntuYap(*im, bolum);
        }
      }
    }
    ::shmctl(bilgi.shmid, IPC_RMID, nullptr);
  }
  im->data = nullptr;
  f->free(im);  // the image record only: its data was the segment
  return sonuc;
}

class X11Yakalayici final : public EkranYakalayici {
 public:
  std::vector<EkranAlani> Ekranlar() override {
    std::lock_guard k(kilit_);
    Baglanti b(x11());
    if (b.d == nullptr) return {};
    std::vector<EkranAlani> alanlar;
    if (b.f->getMonitors && b.f->freeMonitors) {
      int n = 0;
      XRRMonitorInfo* m = b.f->getMonitors(b.d, b.f->defaultRootWindow(b.d), True, &n);
      for (int i = 0; m != nullptr && i < n; ++i) {
        EkranAlani a{m[i].x, m[i].y, m[i].width, m[i].height};
        if (m[i].primary)
          alanlar.insert(alanlar.begin(), a);
        else
          alanlar.push_back(a);
      }
      if (m != nullptr) b.f->freeMonitors(m);
    }
    if (alanlar.empty()) {
      const int e = b.f->defaultScreen(b.d);
      alanlar.push_back({0, 0, b.f->displayWidth(b.d, e), b.f->displayHeight(b.d, e)});
    }
    return alanlar;
  }

  Beklenen<Goruntu> Yakala(const EkranAlani& a) override {
    if (a.genislik <= 0 || a.yukseklik <= 0) return Hata::Yeni("komut: ekran alanı boş");
    std::lock_guard k(kilit_);  // the X error note is process-wide
    Baglanti b(x11());
    if (b.d == nullptr) return Hata::Yeni("komut: X ekranına bağlanılamadı");
    if (auto s = shmIle(b, a)) return std::move(*s);
    sonXHatasi.store(0);
    XImage* im = b.f->getImage(b.d, b.f->defaultRootWindow(b.d), a.x, a.y, static_cast<unsigned>(a.genislik),
                               static_cast<unsigned>(a.yukseklik), AllPlanes, ZPixmap);
    if (im == nullptr) return Hata::Yeni("komut: ekran görüntüsü alınamadı");
    std::shared_ptr<XImage> sahip(im, [](XImage* i) { i->f.destroy_image(i); });
    return goruntuYap(*im, sahip);
  }

 private:
  std::mutex kilit_;
};

}  // namespace

std::shared_ptr<EkranYakalayici> YerelEkranYakalayici() { return std::make_shared<X11Yakalayici>(); }

}  // namespace yorvel::komut
