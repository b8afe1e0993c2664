#include "komut/ekran_goruntusu/ekran.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "komut/ekran_goruntusu/olcek.h"
#include "komut/ekran_goruntusu/zlib_islev.h"
#include "komut/sonuc.h"
#include "protokol/base64.h"
#include "protokol/katalog.h"
#include "temel/sinyal.h"

namespace yorvel::komut {
namespace {

// One screenshot at a time in the process: the capture of a large screen and its encoding hold
// hundreds of megabytes, and a session may ask for several at once. The others wait for their turn
// in order, each until its context ends.
class EkranTuru {
 public:
  // True when the turn is taken; false when the context ended first.
  bool Al(const BaglamPtr& baglam) {
    SinyalPtr sira;
    {
      std::lock_guard k(kilit_);
      if (!mesgul_) {
        mesgul_ = true;
        return true;
      }
      sira = Sinyal::Yeni();
      bekleyen_.push_back(sira);
    }
    while (!HerhangiBiriniBekle({sira, baglam->Bitis()}, std::chrono::hours(24))) {
    }
    {
      std::lock_guard k(kilit_);
      if (sira->Verildi()) return true;
      const auto it = std::find(bekleyen_.begin(), bekleyen_.end(), sira);
      if (it != bekleyen_.end()) {
        bekleyen_.erase(it);
        return false;
      }
    }
    // Handed to us just as the context ended: passed on.
    Birak();
    return false;
  }
  void Birak() {
    SinyalPtr sonraki;
    {
      std::lock_guard k(kilit_);
      if (bekleyen_.empty()) {
        mesgul_ = false;
        return;
      }
      sonraki = std::move(bekleyen_.front());
      bekleyen_.pop_front();
    }
    sonraki->Ver();
  }

 private:
  std::mutex kilit_;  // never held while waiting
  bool mesgul_ = false;
  std::deque<SinyalPtr> bekleyen_;
};

EkranTuru& ekranTuru() {
  static EkranTuru tur;
  return tur;
}

constexpr double kKucultme = 0.8;
constexpr int kOrnekAdimi = 32;
// Result heights from which scaling and compressing are shared between two threads.
constexpr int kBantEsigi = 256;
// Scaled pixels made at a time by each thread: few enough to be compressed while still in the
// cache, many enough that a call into the compressor does some work.
constexpr std::size_t kBantBaytlari = 256 * 1024;
// Result rows of one piece of the compressed stream: small enough that two threads keep close
// behind a capture that is still coming in, large enough that a piece's extra cost (its window
// made again from the rows before it, a flush) stays small.
constexpr int kParcaSatiri = 64;
constexpr std::size_t kPencere = 32768;  // deflate's window

void ekle32(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v >> 24);
  s += static_cast<char>(v >> 16);
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v);
}

// A chunk is its length, its type, its data and the CRC of type and data: `parcaBasla` writes the
// first two, the caller the data, `parcaBitir` the CRC.
std::size_t parcaBasla(std::string& png, const char tur[4], std::size_t boy) {
  ekle32(png, static_cast<std::uint32_t>(boy));
  const std::size_t bas = png.size();
  png.append(tur, 4);
  return bas;
}

void parcaBitir(const ZlibIslevleri& zl, std::string& png, std::size_t bas) {
  const auto* p = reinterpret_cast<const Bytef*>(png.data() + bas);
  ekle32(png, static_cast<std::uint32_t>(zl.crc32(zl.crc32(0, nullptr, 0), p, static_cast<uInt>(png.size() - bas))));
}

// Rows [0, n) as two bands, the second on a thread of its own, when there are at least
// kBantEsigi rows (the user is waiting for a screenshot, and the machine has cores for it); one
// band on this thread when there are fewer or no thread can be started. `is(ilk, son, sira)`
// reports its own success (an exception in the second band ends only that band); whether there
// were two bands.
template <class F>
bool ikiBantta(int n, F&& is) {
  const int orta = n >= kBantEsigi ? n / 2 : n;
  std::thread ikinci;
  if (orta < n) {
    try {
      ikinci = std::thread([&] {
        try {
          is(orta, n, 1);
        } catch (...) {
        }
      });
    } catch (const std::system_error&) {
    }
  }
  if (ikinci.joinable()) {
    is(0, orta, 0);
    ikinci.join();
    return true;
  }
  is(0, n, 0);
  return false;
}

bool opak(const Goruntu& g) {
  if (g.duzen == PikselDuzeni::BGRX) return true;
  for (int y = 0; y < g.yukseklik && g.SatirlarGeldi(y + 1); ++y) {
    const std::uint8_t* p = g.Satir(y);
    for (int x = 0; x < g.genislik; ++x)
      if (p[x * 4 + 3] != 255) return false;
  }
  return true;
}

bool olceklenir(const Goruntu& g, int hedefGenislik) {
  return g.genislik > 0 && g.yukseklik > 0 && hedefGenislik > 0 && hedefGenislik < g.genislik;
}

int olcekliYukseklik(const Goruntu& g, int hedefGenislik) {
  const double h = static_cast<double>(g.yukseklik) * hedefGenislik / g.genislik;
  return std::max(1, static_cast<int>(h));
}

// One row as the encoder takes it: the filter byte and the pixels, RGB when the image is opaque,
// else RGBA with the alpha taken back out of the colours. The filter is "Sub" (each byte less the
// same byte of the pixel before): flat and gently shaded areas, most of a screen, become runs of
// zeros, which deflate finds matches in sooner and writes smaller.
void satirHazirla(const std::uint8_t* p, int genislik, PikselDuzeni duzen, bool rgb, std::uint8_t* h) {
  *h++ = 1;
  const std::size_t bpp = rgb ? 3 : 4;
  std::uint8_t* bas = h;
  if (duzen == PikselDuzeni::BGRX) {
    for (int x = 0; x < genislik; ++x, p += 4, h += 3) {
      h[0] = p[2];
      h[1] = p[1];
      h[2] = p[0];
    }
  } else {
    for (int x = 0; x < genislik; ++x, p += 4) {
      if (rgb) {
        h[0] = p[0];
        h[1] = p[1];
        h[2] = p[2];
        h += 3;
        continue;
      }
      const unsigned a = p[3];
      for (int k = 0; k < 3; ++k)
        h[k] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (p[k] * 255u + a / 2) / a));
      h[3] = p[3];
      h += 4;
    }
  }
  for (std::size_t i = static_cast<std::size_t>(h - bas); i-- > bpp;) bas[i] = static_cast<std::uint8_t>(bas[i] - bas[i - bpp]);
}

// Where the rows to encode come from: rows [ilk, ilk + n) as a pointer to the first and the
// distance between rows, made in `tampon` when they must be made. Each thread makes its own
// source with `SatirKaynagiYap` and asks it for consecutive rows.
struct Satirlar {
  const std::uint8_t* ilk = nullptr;
  std::size_t adim = 0;
};
using SatirKaynagi = std::function<Satirlar(int ilk, int n, std::vector<std::uint8_t>& tampon)>;
using SatirKaynagiYap = std::function<SatirKaynagi()>;

// The PNG of a genislik × yukseklik image whose rows `kaynak` gives in the layout `duzen`. The rows
// go in pieces of about kParcaSatiri rows through two threads as the pieces of one zlib stream:
// each but the last ends on a byte boundary without ending the stream (a sync flush), each but
// the first starts with the last 32 KiB before it as its dictionary, and their Adler-32 sums
// combine into the stream's. The threads take the pieces in order, so they work close behind the
// rows of a capture that is still coming in; the second starts taking pieces once the whole image
// `g` is in, for until then the capture keeps a core busy (the X server copying). Each takes a
// few rows at a time from its source, so no copy of the whole image is made.
Beklenen<std::string> pngYaz(int genislik, int yukseklik, PikselDuzeni duzen, bool rgb, const Goruntu& g,
                              const SatirKaynagiYap& kaynakYap) {
  const ZlibIslevleri* zl = zlibIslevleri();
  if (zl == nullptr) return Hata::Yeni("komut: zlib yüklenemedi");
  const std::size_t satirBoyu = 1 + static_cast<std::size_t>(genislik) * (rgb ? 3 : 4);
  const int bantSatiri =
      static_cast<int>(std::max<std::size_t>(1, kBantBaytlari / (static_cast<std::size_t>(genislik) * 4)));
  const int parcaSatiri = yukseklik >= kBantEsigi ? kParcaSatiri : yukseklik;
  const int parcaSayisi = (yukseklik + parcaSatiri - 1) / parcaSatiri;
  struct Parca {
    std::unique_ptr<Bytef[]> veri;  // left uninitialised: only what deflate writes is touched
    std::size_t boy = 0;
    uLong adler = 0;
    uLong uzunluk = 0;
    bool tamam = false;
  };
  std::vector<Parca> parcalar(static_cast<std::size_t>(parcaSayisi));
  // One piece from one thread's source; memory that cannot be had leaves it unfinished.
  auto parcaYap = [&](int ilk, int son, Parca& p, SatirKaynagi& kaynak, std::vector<std::uint8_t>& tampon,
                      std::vector<std::uint8_t>& hazir) {
    const bool sonParca = son == yukseklik;
    auto hazirla = [&](int y, int n) -> bool {
      const Satirlar s = kaynak(y, n, tampon);
      if (s.ilk == nullptr) return false;
      for (int i = 0; i < n; ++i)
        satirHazirla(s.ilk + static_cast<std::size_t>(i) * s.adim, genislik, duzen, rgb,
                     hazir.data() + static_cast<std::size_t>(i) * satirBoyu);
      return true;
    };
    z_stream z{};
    if (zl->deflateInit2_(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                          static_cast<int>(sizeof z)) != Z_OK)
      return;
    struct Kapat {
      const ZlibIslevleri* zl;
      z_stream* z;
      ~Kapat() { zl->deflateEnd(z); }
    } kapat{zl, &z};
    int r = Z_OK;
    if (ilk > 0) {
      // The rows just before the piece, as its neighbour compresses them, fill the window.
      const int onceki = std::min({ilk, bantSatiri, static_cast<int>((kPencere + satirBoyu - 1) / satirBoyu)});
      if (!hazirla(ilk - onceki, onceki)) r = Z_MEM_ERROR;
      const std::size_t boy = static_cast<std::size_t>(onceki) * satirBoyu;
      const std::size_t bas = boy > kPencere ? boy - kPencere : 0;
      if (r == Z_OK) r = zl->deflateSetDictionary(&z, hazir.data() + bas, static_cast<uInt>(boy - bas));
    }
    const uLong girdi = static_cast<uLong>(satirBoyu) * static_cast<uLong>(son - ilk);
    const uLong sinir = zl->deflateBound(&z, girdi) + 16;
    p.veri = std::make_unique_for_overwrite<Bytef[]>(sinir);
    z.next_out = p.veri.get();
    z.avail_out = static_cast<uInt>(sinir);
    p.adler = zl->adler32(0, nullptr, 0);
    for (int y = ilk; y < son && r == Z_OK; y += bantSatiri) {
      const int n = std::min(bantSatiri, son - y);
      if (!hazirla(y, n)) break;
      const std::size_t boy = static_cast<std::size_t>(n) * satirBoyu;
      p.adler = zl->adler32(p.adler, hazir.data(), static_cast<uInt>(boy));
      z.next_in = hazir.data();
      z.avail_in = static_cast<uInt>(boy);
      const int kip = y + n < son ? Z_NO_FLUSH : (sonParca ? Z_FINISH : Z_SYNC_FLUSH);
      r = zl->deflate(&z, kip);
      if (z.avail_in != 0) r = Z_BUF_ERROR;  // the output never runs short: deflateBound
      if (kip == Z_FINISH && r == Z_STREAM_END) p.tamam = true;
      if (kip == Z_SYNC_FLUSH && r == Z_OK) p.tamam = true;
    }
    p.boy = z.total_out;
    p.uzunluk = girdi;
  };
  std::atomic<int> sonraki{0};
  auto isci = [&](bool ikinciMi) {
    if (ikinciMi) (void)g.Tamam();
    try {
      SatirKaynagi kaynak = kaynakYap();
      std::vector<std::uint8_t> tampon;
      std::vector<std::uint8_t> hazir(static_cast<std::size_t>(bantSatiri) * satirBoyu);
      for (int i; (i = sonraki.fetch_add(1)) < parcaSayisi;) {
        const int ilk = i * parcaSatiri;
        parcaYap(ilk, std::min(yukseklik, ilk + parcaSatiri), parcalar[static_cast<std::size_t>(i)], kaynak, tampon,
                 hazir);
      }
    } catch (const std::bad_alloc&) {  // the pieces it did not finish stay unfinished
    }
  };
  std::thread ikinci;
  if (parcaSayisi > 1) {
    try {
      ikinci = std::thread(isci, true);
    } catch (const std::system_error&) {
    }
  }
  isci(false);
  if (ikinci.joinable()) ikinci.join();
  uLong adler = zl->adler32(0, nullptr, 0);
  std::size_t toplam = 0;
  for (const Parca& p : parcalar) {
    if (!p.tamam) return Hata::Yeni("komut: PNG sıkıştırılamadı");
    adler = zl->adler32_combine(adler, p.adler, static_cast<z_off_t>(p.uzunluk));
    toplam += p.boy;
  }

  try {
    const std::size_t idatBoyu = 2 + toplam + 4;
    std::string png;
    png.reserve(8 + 25 + 12 + idatBoyu + 12);
    png.append("\x89PNG\r\n\x1a\n", 8);
    std::size_t bas = parcaBasla(png, "IHDR", 13);
    ekle32(png, static_cast<std::uint32_t>(genislik));
    ekle32(png, static_cast<std::uint32_t>(yukseklik));
    png += '\x08';                 // 8 bits a component
    png += rgb ? '\x02' : '\x06';  // truecolour, with alpha when not opaque
    png.append("\0\0\0", 3);       // deflate, adaptive filtering, no interlace
    parcaBitir(*zl, png, bas);
    bas = parcaBasla(png, "IDAT", idatBoyu);
    png.append("\x78\x01", 2);  // deflate, 32 KiB window, fastest level
    for (const Parca& p : parcalar)
      if (p.boy > 0) png.append(reinterpret_cast<const char*>(p.veri.get()), p.boy);
    ekle32(png, static_cast<std::uint32_t>(adler));
    parcaBitir(*zl, png, bas);
    bas = parcaBasla(png, "IEND", 0);
    parcaBitir(*zl, png, bas);
    return png;
  } catch (const std::bad_alloc&) {
    return Hata::Yeni("komut: PNG için bellek yok");
  }
}

}  // namespace

void SatirKapisi::Ilerle(int n) {
  {
    std::lock_guard k(kilit_);
    if (n > hazir_.load(std::memory_order_relaxed)) hazir_.store(n, std::memory_order_release);
  }
  degisti_.notify_all();
}

void SatirKapisi::Boz() {
  {
    std::lock_guard k(kilit_);
    bozuk_ = true;
  }
  degisti_.notify_all();
}

bool SatirKapisi::Bekle(int n) const {
  if (hazir_.load(std::memory_order_acquire) >= n) return true;
  std::unique_lock k(kilit_);
  degisti_.wait(k, [&] { return bozuk_ || hazir_.load(std::memory_order_relaxed) >= n; });
  return hazir_.load(std::memory_order_relaxed) >= n;
}

bool Goruntu::SatirlarGeldi(int n) const { return !kapi || kapi->Bekle(n); }

bool Goruntu::Tamam() const { return SatirlarGeldi(yukseklik); }

bool Goruntu::Gecerli() const {
  if (genislik <= 0 || yukseklik <= 0) return false;
  const std::size_t satir = static_cast<std::size_t>(genislik) * 4;
  if (dis) return adim >= satir;
  return piksel.size() == satir * static_cast<std::size_t>(yukseklik);
}

std::size_t Goruntu::SatirAdimi() const { return dis ? adim : static_cast<std::size_t>(genislik) * 4; }

const std::uint8_t* Goruntu::Satir(int y) const {
  return (dis ? dis.get() : piksel.data()) + static_cast<std::size_t>(y) * SatirAdimi();
}

bool tekRenkMi(const Goruntu& g) {
  if (g.genislik <= 0 || g.yukseklik <= 0) return true;
  const int dx = std::max(1, g.genislik / kOrnekAdimi);
  const int dy = std::max(1, g.yukseklik / kOrnekAdimi);
  // The fourth byte of BGRX means nothing: every such pixel is opaque.
  const std::size_t bilesen = g.duzen == PikselDuzeni::BGRX ? 3 : 4;
  if (!g.SatirlarGeldi(1)) return true;
  const std::uint8_t* ref = g.Satir(0);
  for (int y = 0; y < g.yukseklik; y += dy) {
    if (!g.SatirlarGeldi(y + 1)) return true;
    const std::uint8_t* satir = g.Satir(y);
    for (int x = 0; x < g.genislik; x += dx)
      if (std::memcmp(satir + static_cast<std::size_t>(x) * 4, ref, bilesen) != 0) return false;
  }
  return true;
}

Goruntu olcekle(const Goruntu& g, int hedefGenislik) {
  if (!olceklenir(g, hedefGenislik) || !g.Gecerli()) return g;
  try {
    const CatmullRom c(g.genislik, g.yukseklik, hedefGenislik, olcekliYukseklik(g, hedefGenislik));
    Goruntu k;
    k.genislik = c.HedefGenislik();
    k.yukseklik = c.HedefYukseklik();
    const std::size_t satir = static_cast<std::size_t>(k.genislik) * 4;
    k.piksel.resize(satir * static_cast<std::size_t>(k.yukseklik));
    bool tamam[2] = {false, false};
    const bool iki = ikiBantta(k.yukseklik, [&](int ilk, int son, int sira) {
      CatmullRomBandi(c, g).Satirlar(ilk, son - ilk, k.piksel.data() + static_cast<std::size_t>(ilk) * satir);
      tamam[sira] = true;
    });
    // No image rather than one with a blank band or made of a capture that broke off.
    if (!tamam[0] || (iki && !tamam[1]) || !g.Tamam()) return Goruntu{};
    if (g.duzen == PikselDuzeni::BGRX)
      for (std::size_t i = 0; i < k.piksel.size(); i += 4) {
        std::swap(k.piksel[i], k.piksel[i + 2]);
        k.piksel[i + 3] = 255;
      }
    return k;
  } catch (const std::bad_alloc&) {
    return Goruntu{};
  }
}

Beklenen<std::string> pngKodla(const Goruntu& g) {
  if (!g.Gecerli()) return Hata::Yeni("komut: görüntü boyutu geçersiz");
  return pngYaz(g.genislik, g.yukseklik, g.duzen, opak(g), g, [&] {
    return [&](int ilk, int n, std::vector<std::uint8_t>&) {
      return g.SatirlarGeldi(ilk + n) ? Satirlar{g.Satir(ilk), g.SatirAdimi()} : Satirlar{};
    };
  });
}

Beklenen<Png> olcekliPng(const Goruntu& g, int hedefGenislik) {
  if (!olceklenir(g, hedefGenislik)) {
    auto png = pngKodla(g);
    if (!png) return png.hata();
    return Png{std::move(*png), g.genislik, g.yukseklik};
  }
  if (!g.Gecerli()) return Hata::Yeni("komut: görüntü boyutu geçersiz");
  const int genislik = hedefGenislik, yukseklik = olcekliYukseklik(g, hedefGenislik);
  std::optional<CatmullRom> c;
  try {
    c.emplace(g.genislik, g.yukseklik, genislik, yukseklik);
  } catch (const std::bad_alloc&) {
    return Hata::Yeni("komut: ölçekleme için bellek yok");
  }
  // Opaque in, opaque out: the kernel's weights sum to one. Each thread scales its own rows.
  auto png = pngYaz(genislik, yukseklik, g.duzen, opak(g), g, [&] {
    return [&, bant = CatmullRomBandi(*c, g)](int ilk, int n, std::vector<std::uint8_t>& tampon) mutable {
      tampon.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(genislik) * 4);
      bant.Satirlar(ilk, n, tampon.data());
      return Satirlar{tampon.data(), static_cast<std::size_t>(genislik) * 4};
    };
  });
  if (!png) return png.hata();
  if (!g.Tamam()) return Hata::Yeni("komut: ekran görüntüsü yarıda kaldı");
  return Png{std::move(*png), genislik, yukseklik};
}

Beklenen<Png> PngUret(const Goruntu* g, int ilkHedef, const PngKodlayici& kodla) {
  if (g == nullptr) return Hata::Yeni("komut: görüntü nil");
  int hedef = ilkHedef;
  while (true) {
    auto png = kodla(*g, hedef);
    if (!png) return png.hata();
    if (png->bayt.size() <= kPngSiniri) return png;
    // The width stops at its floor only while the height is within it too: a tall, narrow screen
    // keeps shrinking until it fits.
    if (png->genislik <= kEnDarGenislik && png->yukseklik <= kEnDarGenislik)
      return Hata::Yeni("komut: PNG en küçük boyutta da sınırın üstünde");
    int sonraki = static_cast<int>(png->genislik * kKucultme);
    if (png->yukseklik <= kEnDarGenislik) sonraki = std::max(kEnDarGenislik, sonraki);
    sonraki = std::max(1, sonraki);
    if (sonraki >= png->genislik) return Hata::Yeni("komut: PNG küçültülemedi");
    hedef = sonraki;
  }
}

const Hata& ErrEkranBicimi() {
  static const Hata h = Hata::Yeni("komut: ekranın piksel biçimi desteklenmiyor");
  return h;
}

std::vector<protokol::Sonuc> ekranGoruntusu(EkranYakalayici& yakalayici, const BaglamPtr& baglam,
                                            const protokol::Komut& komut) {
  const bool tum = protokol::EkranSecimi(komut.Parametreler) == "tum";
  if (!ekranTuru().Al(baglam)) return {hataliSonuc(komut, "ekran_alinamadi")};
  struct TurBirak {
    ~TurBirak() { ekranTuru().Birak(); }
  } birak;
  const auto ekranlar = yakalayici.Ekranlar();
  if (ekranlar.empty()) return {hataliSonuc(komut, "desteklenmiyor")};
  // No more displays than a record can number.
  const std::size_t sayi = tum ? std::min(ekranlar.size(), static_cast<std::size_t>(protokol::kEnCokEkran)) : 1;
  std::vector<protokol::Sonuc> kayitlar;
  for (std::size_t i = 0; i < sayi; ++i) {
    if (baglam->Bitti()) break;
    auto s = bosSonuc(komut);
    s.EkranNo = static_cast<std::int64_t>(i + 1);
    s.EkranSayisi = static_cast<std::int64_t>(sayi);
    auto g = yakalayici.Yakala(ekranlar[i]);
    // The rows may still be arriving: the test and the encoding start on those that are in, and
    // a capture that then breaks off is a capture that failed.
    const bool tekRenk = g && tekRenkMi(*g);
    std::optional<Beklenen<Png>> png;
    if (g && !tekRenk) png = PngUret(&*g, kIlkHedefGenislik);
    if (!g && g.hata().Iceriyor(ErrEkranBicimi())) {
      s.Hata = "desteklenmiyor";
    } else if (!g || !g->Tamam()) {
      s.Hata = "ekran_alinamadi";
    } else if (tekRenk) {
      s.Hata = "ekran_kilitli";
    } else if (!*png) {
      s.Hata = "kodlama_hatasi";
    } else {
      s.Ok = true;
      const Png& p = **png;
      const auto* b = reinterpret_cast<const std::uint8_t*>(p.bayt.data());
      s.VeriB64 = protokol::Base64Kodla(BaytGorunum(b, p.bayt.size()));
      s.Alanlar["genislik"] = static_cast<std::int64_t>(p.genislik);
      s.Alanlar["yukseklik"] = static_cast<std::int64_t>(p.yukseklik);
    }
    kayitlar.push_back(std::move(s));
  }
  if (kayitlar.empty()) return {hataliSonuc(komut, "ekran_alinamadi")};
  return kayitlar;
}

const KomutGirdisi ekranGoruntusuKomutu{&servisleIsle<EkranYakalayici, &ekranGoruntusu>,
                                        &servisKur<EkranYakalayici, &YerelEkranYakalayici>};

}  // namespace yorvel::komut
