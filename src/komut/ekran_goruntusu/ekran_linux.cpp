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
#include <semaphore>
#include <system_error>
#include <thread>
#include <utility>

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
  decltype(&XSetIOErrorHandler) setIOErrorHandler = nullptr;
  decltype(&XSetIOErrorExitHandler) setIOErrorExitHandler = nullptr;  // libX11 1.7 and later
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

// A broken connection (another client killed it, the server went) must not end the process, which
// Xlib does by default: the user's support line would be gone until the next logon. The I/O error
// handler says nothing, and the connection's exit handler returns; Xlib then marks the connection
// broken, and every later call on it fails at once, so the capture reports that it failed.
void xCikisYok(Display*, void*) {}
void (*xCikisAyarla)(Display*, XIOErrorExitHandler, void*) = nullptr;
// Also for a connection broken while it is still being opened, before its own exit handler is set:
// Xlib asks for the exit handler only after this handler has returned.
int xGirdiCiktiHatasi(Display* d) {
  if (xCikisAyarla != nullptr) xCikisAyarla(d, &xCikisYok, nullptr);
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
    bul(*x, "XSetIOErrorHandler", f.setIOErrorHandler);
    bul(*x, "XSetIOErrorExitHandler", f.setIOErrorExitHandler);
    // Without a way to survive a broken connection there is no capture (an older libX11).
    if (!f.openDisplay || !f.closeDisplay || !f.defaultRootWindow || !f.defaultScreen || !f.displayWidth ||
        !f.displayHeight || !f.defaultVisual || !f.defaultDepth || !f.getImage || !f.sync || !f.free ||
        !f.setErrorHandler || !f.setIOErrorHandler || !f.setIOErrorExitHandler)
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
    xCikisAyarla = f.setIOErrorExitHandler;
    f.setIOErrorHandler(&xGirdiCiktiHatasi);
    return &f;
  }();
  return islevler;
}

// One connection to the display named by DISPLAY, for one call.
struct Baglanti {
  const X11Islevleri* f;
  Display* d;
  explicit Baglanti(const X11Islevleri* x) : f(x), d(x != nullptr ? x->openDisplay(nullptr) : nullptr) {
    if (d != nullptr) f->setIOErrorExitHandler(d, &xCikisYok, nullptr);
  }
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

// Whether the pixels of a ZPixmap image are in the usual layout (BGRX in memory) and can be used
// where they lie; an error when they are not 32 bits with 8-bit colour masks.
Beklenen<bool> yerindeMi(const XImage& im) {
  const auto sekizBit = [](unsigned long m) { return (m >> kaydirma(m)) == 0xFF; };
  if (im.bits_per_pixel != 32 || !sekizBit(im.red_mask) || !sekizBit(im.green_mask) || !sekizBit(im.blue_mask))
    return ErrEkranBicimi();
  return im.byte_order != MSBFirst && kaydirma(im.red_mask) == 16 && kaydirma(im.green_mask) == 8 &&
         kaydirma(im.blue_mask) == 0;
}

// The 32-bit pixels of a ZPixmap image with 8-bit colour masks. The usual layout is used where it
// lies, kept alive by `sahip`; any other is copied out as opaque RGBA.
Beklenen<Goruntu> goruntuYap(const XImage& im, std::shared_ptr<const void> sahip) {
  const auto yerinde = yerindeMi(im);
  if (!yerinde) return yerinde.hata();
  const int kr = kaydirma(im.red_mask), kg = kaydirma(im.green_mask), kb = kaydirma(im.blue_mask);
  const bool buyukUclu = im.byte_order == MSBFirst;
  Goruntu g;
  g.genislik = im.width;
  g.yukseklik = im.height;
  if (*yerinde) {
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

// One capture at a time reads the process-wide X error note; a capture still going on on its own
// thread holds its turn until it ends.
std::binary_semaphore& xSirasi() {
  static std::binary_semaphore s{1};
  return s;
}

class Sira {
 public:
  Sira() { xSirasi().acquire(); }
  Sira(Sira&& o) noexcept : tutuyor_(std::exchange(o.tutuyor_, false)) {}
  Sira& operator=(Sira&&) = delete;
  ~Sira() {
    if (tutuyor_) xSirasi().release();
  }

 private:
  bool tutuyor_ = true;
};

// The pages of a fresh segment made and mapped before the server writes into it, half of them on a
// second thread: otherwise the server takes a dearer fault per page while it copies (a fault is
// dear on a virtual machine), and reading the capture afterwards takes faults of its own. Nothing
// happens where the kernel does not know the advice.
void onceDoldur(char* adres, std::size_t boy) {
  auto doldur = [](char* a, std::size_t n) { ::madvise(a, n, MADV_POPULATE_WRITE); };
  const std::size_t yari = boy / 2 / 4096 * 4096;
  std::thread ikinci;
  try {
    ikinci = std::thread(doldur, adres + yari, boy - yari);
  } catch (const std::system_error&) {
  }
  if (ikinci.joinable()) {
    doldur(adres, yari);
    ikinci.join();
  } else {
    doldur(adres, boy);
  }
}

// Rows fetched into the segment per request. The server's copy into a fresh segment is slow (a
// page fault per page on its side); fetched in strips, the rows already in are scaled and
// compressed on the other core meanwhile.
constexpr std::size_t kSeritBaytlari = 512 * 1024;

// A capture into an attached segment, strip by strip from the top, each strip announced on `kapi`
// as it comes; the segment detached and the connection closed at the end. `dur` ends it early.
struct SeritliIs {
  std::unique_ptr<Baglanti> b;
  XShmSegmentInfo bilgi{};
  std::size_t satirBoyu = 0;  // bytes from one row of the segment to the next (> 0)
  EkranAlani alan;
  std::shared_ptr<SatirKapisi> kapi;
  Sira sira;

  void operator()(const std::atomic<bool>& dur) {
    const auto* f = b->f;
    const int ekran = f->defaultScreen(b->d);
    const int serit = static_cast<int>(std::max<std::size_t>(1, kSeritBaytlari / satirBoyu));
    bool tamam = true;
    for (int y = 0; y < alan.yukseklik && tamam; y += serit) {
      if (dur.load()) {
        tamam = false;
        break;
      }
      const int h = std::min(serit, alan.yukseklik - y);
      char* adres = bilgi.shmaddr + static_cast<std::size_t>(y) * satirBoyu;
      // A record for the strip only: its data lies at its offset in the same segment.
      XImage* parca = f->shmCreateImage(b->d, f->defaultVisual(b->d, ekran),
                                        static_cast<unsigned>(f->defaultDepth(b->d, ekran)), ZPixmap, nullptr, &bilgi,
                                        static_cast<unsigned>(alan.genislik), static_cast<unsigned>(h));
      if (parca == nullptr) {
        tamam = false;
        break;
      }
      parca->data = adres;
      tamam = f->shmGetImage(b->d, f->defaultRootWindow(b->d), parca, alan.x, alan.y + y, AllPlanes) &&
              sonXHatasi.load() == 0;
      parca->data = nullptr;
      f->free(parca);
      if (tamam) kapi->Ilerle(y + h);
    }
    if (!tamam) kapi->Boz();
    f->shmDetach(b->d, &bilgi);
    f->sync(b->d, False);
    b.reset();
  }
};

// Our mapping of a shared-memory segment and the capture that fills it, on a thread of its own
// when one could be started: it ends (stopped early when nobody waits for the rows any more)
// before the mapping is undone, when the last image that looks at the segment goes.
class Bolum {
 public:
  explicit Bolum(void* adres) : adres_(adres) {}
  Bolum(const Bolum&) = delete;
  Bolum& operator=(const Bolum&) = delete;
  ~Bolum() {
    dur_.store(true);
    if (is_.joinable()) is_.join();
    ::shmdt(adres_);
  }
  void Baslat(SeritliIs is) {
    auto ortak = std::make_shared<SeritliIs>(std::move(is));
    try {
      is_ = std::thread([ortak, this] { (*ortak)(dur_); });
    } catch (const std::system_error&) {
      (*ortak)(dur_);
    }
  }

 private:
  void* adres_;
  std::atomic<bool> dur_{false};
  std::thread is_;
};

// Through a shared-memory segment; nothing when the server cannot do it (a remote display). The
// image looks at the segment itself rather than at a copy: scaling and encoding read it directly,
// while the rest of it is still being fetched. A layout other than the usual one is fetched whole
// and copied out.
std::optional<Beklenen<Goruntu>> shmIle(std::unique_ptr<Baglanti>& b, const EkranAlani& a, Sira& sira) {
  const auto* f = b->f;
  if (!f->shmQuery || !f->shmCreateImage || !f->shmAttach || !f->shmDetach || !f->shmGetImage) return std::nullopt;
  if (!f->shmQuery(b->d)) return std::nullopt;
  const int ekran = f->defaultScreen(b->d);
  XShmSegmentInfo bilgi{};
  XImage* im = f->shmCreateImage(b->d, f->defaultVisual(b->d, ekran),
                                 static_cast<unsigned>(f->defaultDepth(b->d, ekran)), ZPixmap, nullptr, &bilgi,
                                 static_cast<unsigned>(a.genislik), static_cast<unsigned>(a.yukseklik));
  if (im == nullptr) return std::nullopt;
  const std::size_t boy = static_cast<std::size_t>(im->bytes_per_line) * static_cast<std::size_t>(im->height);
  bilgi.shmid = ::shmget(IPC_PRIVATE, boy, IPC_CREAT | 0600);
  if (bilgi.shmid < 0) {
    f->free(im);
    return std::nullopt;
  }
  void* adres = ::shmat(bilgi.shmid, nullptr, 0);
  std::shared_ptr<Bolum> bolum;
  bool bagli = false;
  if (adres != reinterpret_cast<void*>(-1)) {
    bolum = std::make_shared<Bolum>(adres);
    bilgi.shmaddr = im->data = static_cast<char*>(adres);
    bilgi.readOnly = False;
    sonXHatasi.store(0);
    bagli = f->shmAttach(b->d, &bilgi) && (f->sync(b->d, False), sonXHatasi.load() == 0);
  }
  ::shmctl(bilgi.shmid, IPC_RMID, nullptr);  // the server has it now: gone once both detach
  if (!bagli) {
    if (bolum) {
      f->shmDetach(b->d, &bilgi);
      f->sync(b->d, False);
    }
    im->data = nullptr;
    f->free(im);
    return std::nullopt;
  }
  const auto satirBoyu = static_cast<std::size_t>(im->bytes_per_line);
  auto kapi = std::make_shared<SatirKapisi>();
  const auto yerinde = yerindeMi(*im);
  Beklenen<Goruntu> goruntu = Hata::Yeni("komut: ekran görüntüsü alınamadı");
  if (yerinde && *yerinde) {
    goruntu = goruntuYap(*im, std::shared_ptr<const void>(bolum, adres));
    im->data = nullptr;
    f->free(im);
    goruntu->kapi = kapi;
    onceDoldur(static_cast<char*>(adres), boy);
    bolum->Baslat(SeritliIs{std::move(b), bilgi, satirBoyu, a, kapi, std::move(sira)});
    return goruntu;
  }
  if (yerinde) {  // another layout: fetched whole here, then copied out
    onceDoldur(static_cast<char*>(adres), boy);
    SeritliIs{std::move(b), bilgi, satirBoyu, a, kapi, std::move(sira)}(std::atomic<bool>{false});
    if (kapi->Bekle(a.yukseklik)) goruntu = goruntuYap(*im, nullptr);
  } else {
    goruntu = yerinde.hata();
    f->shmDetach(b->d, &bilgi);
    f->sync(b->d, False);
  }
  im->data = nullptr;
  f->free(im);
  return goruntu;
}

class X11Yakalayici final : public EkranYakalayici {
 public:
  std::vector<EkranAlani> Ekranlar() override {
    Sira sira;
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
    Sira sira;
    auto b = std::make_unique<Baglanti>(x11());
    if (b->d == nullptr) return Hata::Yeni("komut: X ekranına bağlanılamadı");
    if (auto s = shmIle(b, a, sira)) return std::move(*s);
    sonXHatasi.store(0);
    XImage* im = b->f->getImage(b->d, b->f->defaultRootWindow(b->d), a.x, a.y, static_cast<unsigned>(a.genislik),
                                static_cast<unsigned>(a.yukseklik), AllPlanes, ZPixmap);
    if (im == nullptr) return Hata::Yeni("komut: ekran görüntüsü alınamadı");
    std::shared_ptr<XImage> sahip(im, [](XImage* i) { i->f.destroy_image(i); });
    return goruntuYap(*im, sahip);
  }
};

}  // namespace

std::shared_ptr<EkranYakalayici> YerelEkranYakalayici() { return std::make_shared<X11Yakalayici>(); }

}  // namespace yorvel::komut
