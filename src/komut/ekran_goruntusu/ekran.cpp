#include "komut/ekran_goruntusu/ekran.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "komut/ekran_goruntusu/zlib_islev.h"
#include "komut/kayit_defteri.h"
#include "protokol/base64.h"
#include "protokol/katalog.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include "komut/ekran_goruntusu/stb_olcek.h"

namespace yorvel::komut {
namespace {

constexpr double kKucultme = 0.8;
constexpr int kOrnekAdimi = 32;
// Result heights from which scaling is shared between two threads.
constexpr int kBantEsigi = 256;

void ekle32(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v >> 24);
  s += static_cast<char>(v >> 16);
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v);
}

void parcaYaz(const ZlibIslevleri& zl, std::string& png, const char tur[4], const std::string& veri) {
  ekle32(png, static_cast<std::uint32_t>(veri.size()));
  const std::size_t bas = png.size();
  png.append(tur, 4);
  png += veri;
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
  for (std::size_t i = 3; i < g.piksel.size(); i += 4)
    if (g.piksel[i] != 255) return false;
  return true;
}

// One row as the encoder takes it: the filter byte (0, none) and the pixels, RGB when the image
// is opaque, else RGBA with the alpha taken back out of the colours.
void satirHazirla(const Goruntu& g, int y, bool rgb, std::vector<std::uint8_t>& satir) {
  const std::uint8_t* p = g.piksel.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.genislik) * 4;
  satir[0] = 0;
  std::uint8_t* h = satir.data() + 1;
  for (int x = 0; x < g.genislik; ++x, p += 4) {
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

}  // namespace

bool tekRenkMi(const Goruntu& g) {
  if (g.genislik <= 0 || g.yukseklik <= 0) return true;
  const int dx = std::max(1, g.genislik / kOrnekAdimi);
  const int dy = std::max(1, g.yukseklik / kOrnekAdimi);
  const std::size_t satir = static_cast<std::size_t>(g.genislik) * 4;
  const std::uint8_t* ref = g.piksel.data();
  for (int y = 0; y < g.yukseklik; y += dy) {
    for (int x = 0; x < g.genislik; x += dx) {
      const std::uint8_t* p = g.piksel.data() + static_cast<std::size_t>(y) * satir + static_cast<std::size_t>(x) * 4;
      if (std::memcmp(p, ref, 4) != 0) return false;
    }
  }
  return true;
}

Goruntu olcekle(const Goruntu& g, int hedefGenislik) {
  if (g.genislik <= 0 || g.yukseklik <= 0 || hedefGenislik <= 0 || hedefGenislik >= g.genislik) return g;
  const double h = static_cast<double>(g.yukseklik) * hedefGenislik / g.genislik;
  Goruntu k;
  k.genislik = hedefGenislik;
  k.yukseklik = std::max(1, static_cast<int>(h));
  k.piksel.resize(static_cast<std::size_t>(k.genislik) * static_cast<std::size_t>(k.yukseklik) * 4);
  // Rows [ilk, son) of the result. Every band uses the scale of the whole image and starts at its
  // own row, so the bands together are exactly the single-pass result. Premultiplied components
  // are resampled each on its own, alpha among them.
  const float yatay = static_cast<float>(k.genislik) / static_cast<float>(g.genislik);
  const float dikey = static_cast<float>(k.yukseklik) / static_cast<float>(g.yukseklik);
  bool tamam[2] = {false, false};
  auto bant = [&](int ilk, int son, int sira) {
    tamam[sira] = 0 != stbir_resize_subpixel(g.piksel.data(), g.genislik, g.yukseklik, g.genislik * 4,
                          k.piksel.data() + static_cast<std::size_t>(ilk) * static_cast<std::size_t>(k.genislik) * 4,
                          k.genislik, son - ilk, k.genislik * 4, STBIR_TYPE_UINT8, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                          STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_FILTER_CATMULLROM,
                          STBIR_COLORSPACE_LINEAR, nullptr, yatay, dikey, 0.0f, static_cast<float>(ilk));
  };
  const bool iki = ikiBantta(k.yukseklik, bant);
  // stb fails only when it cannot allocate: no image rather than one with a blank band.
  if (!tamam[0] || (iki && !tamam[1])) return Goruntu{};
  return k;
}

Beklenen<std::string> pngKodla(const Goruntu& g) {
  if (g.genislik <= 0 || g.yukseklik <= 0 ||
      g.piksel.size() != static_cast<std::size_t>(g.genislik) * static_cast<std::size_t>(g.yukseklik) * 4)
    return Hata::Yeni("komut: görüntü boyutu geçersiz");
  const ZlibIslevleri* zl = zlibIslevleri();
  if (zl == nullptr) return Hata::Yeni("komut: zlib yüklenemedi");
  const bool rgb = opak(g);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  ekle32(ihdr, static_cast<std::uint32_t>(g.genislik));
  ekle32(ihdr, static_cast<std::uint32_t>(g.yukseklik));
  ihdr += std::string("\x08", 1);             // 8 bits a component
  ihdr += std::string(rgb ? "\x02" : "\x06", 1);  // truecolour, with alpha when not opaque
  ihdr += std::string("\0\0\0", 3);           // deflate, adaptive filtering, no interlace
  parcaYaz(*zl, png, "IHDR", ihdr);

  // The rows in two bands compressed on two threads as the two pieces of one zlib stream: the
  // first ends on a byte boundary without ending the stream (a sync flush), the second starts
  // with the first's last 32 KiB as its dictionary and ends the stream; their Adler-32 sums
  // combine into the stream's.
  const std::size_t satirBoyu = 1 + static_cast<std::size_t>(g.genislik) * (rgb ? 3 : 4);
  struct Parca {
    std::unique_ptr<Bytef[]> veri;  // left uninitialised: only what deflate writes is touched
    std::size_t boy = 0;
    uLong adler = 0;
    uLong uzunluk = 0;
    bool tamam = false;
  };
  Parca parcalar[2];
  const bool iki = ikiBantta(g.yukseklik, [&](int ilk, int son, int sira) {
    Parca& p = parcalar[sira];
    const bool sonParca = son == g.yukseklik;
    std::vector<std::uint8_t> satir(satirBoyu);
    z_stream z{};
    if (zl->deflateInit2_(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                          static_cast<int>(sizeof z)) != Z_OK)
      return;
    int r = Z_OK;
    if (ilk > 0) {
      const std::size_t pencere = 32768;
      const int onceki = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(ilk), (pencere + satirBoyu - 1) / satirBoyu));
      std::vector<std::uint8_t> sozluk;
      for (int y = ilk - onceki; y < ilk; ++y) {
        satirHazirla(g, y, rgb, satir);
        sozluk.insert(sozluk.end(), satir.begin(), satir.end());
      }
      const std::size_t bas = sozluk.size() > pencere ? sozluk.size() - pencere : 0;
      r = zl->deflateSetDictionary(&z, sozluk.data() + bas, static_cast<uInt>(sozluk.size() - bas));
    }
    const uLong girdi = static_cast<uLong>(satirBoyu) * static_cast<uLong>(son - ilk);
    const uLong sinir = zl->deflateBound(&z, girdi) + 16;
    p.veri = std::make_unique_for_overwrite<Bytef[]>(sinir);
    z.next_out = p.veri.get();
    z.avail_out = static_cast<uInt>(sinir);
    p.adler = zl->adler32(0, nullptr, 0);
    for (int y = ilk; y < son && r == Z_OK; ++y) {
      satirHazirla(g, y, rgb, satir);
      p.adler = zl->adler32(p.adler, satir.data(), static_cast<uInt>(satir.size()));
      z.next_in = satir.data();
      z.avail_in = static_cast<uInt>(satir.size());
      const int kip = y + 1 < son ? Z_NO_FLUSH : (sonParca ? Z_FINISH : Z_SYNC_FLUSH);
      r = zl->deflate(&z, kip);
      if (z.avail_in != 0) r = Z_BUF_ERROR;  // the output never runs short: deflateBound
      if (kip == Z_FINISH && r == Z_STREAM_END) p.tamam = true;
      if (kip == Z_SYNC_FLUSH && r == Z_OK) p.tamam = true;
    }
    p.boy = z.total_out;
    p.uzunluk = girdi;
    zl->deflateEnd(&z);
  });
  if (!parcalar[0].tamam || (iki && !parcalar[1].tamam)) return Hata::Yeni("komut: PNG sıkıştırılamadı");
  uLong adler = parcalar[0].adler;
  if (iki) adler = zl->adler32_combine(adler, parcalar[1].adler, static_cast<z_off_t>(parcalar[1].uzunluk));
  std::string idat("\x78\x01", 2);  // deflate, 32 KiB window, fastest level
  idat.reserve(2 + parcalar[0].boy + parcalar[1].boy + 4);
  for (const Parca& p : parcalar)
    if (p.boy > 0) idat.append(reinterpret_cast<const char*>(p.veri.get()), p.boy);
  ekle32(idat, static_cast<std::uint32_t>(adler));
  parcaYaz(*zl, png, "IDAT", idat);
  parcaYaz(*zl, png, "IEND", {});
  return png;
}

Beklenen<Png> PngUret(const Goruntu* g, int ilkHedef, const PngKodlayici& kodla) {
  if (g == nullptr) return Hata::Yeni("komut: görüntü nil");
  int hedef = ilkHedef;
  while (true) {
    const Goruntu k = olcekle(*g, hedef);
    auto png = kodla(k);
    if (!png) return png.hata();
    if (png->size() <= kPngSiniri || k.genislik <= kEnDarGenislik)
      return Png{std::move(*png), k.genislik, k.yukseklik};
    hedef = std::max(kEnDarGenislik, static_cast<int>(k.genislik * kKucultme));
  }
}

std::vector<protokol::Sonuc> ekranGoruntusu(EkranYakalayici& yakalayici, const BaglamPtr& baglam,
                                            const protokol::Komut& komut) {
  const bool tum = protokol::EkranSecimi(komut.Parametreler) == "tum";
  const auto ekranlar = yakalayici.Ekranlar();
  if (ekranlar.empty()) return {hataliSonuc(komut, "desteklenmiyor")};
  const std::size_t sayi = tum ? ekranlar.size() : 1;
  std::vector<protokol::Sonuc> kayitlar;
  for (std::size_t i = 0; i < sayi; ++i) {
    if (baglam->Bitti()) break;
    auto s = bosSonuc(komut);
    s.EkranNo = static_cast<std::int64_t>(i + 1);
    s.EkranSayisi = static_cast<std::int64_t>(sayi);
    auto g = yakalayici.Yakala(ekranlar[i]);
    if (!g) {
      s.Hata = "ekran_alinamadi";
    } else if (tekRenkMi(*g)) {
      s.Hata = "ekran_kilitli";
    } else if (auto png = PngUret(&*g, kIlkHedefGenislik); !png) {
      s.Hata = "kodlama_hatasi";
    } else {
      s.Ok = true;
      const auto* b = reinterpret_cast<const std::uint8_t*>(png->bayt.data());
      s.VeriB64 = protokol::Base64Kodla(BaytGorunum(b, png->bayt.size()));
      s.Alanlar["genislik"] = static_cast<std::int64_t>(png->genislik);
      s.Alanlar["yukseklik"] = static_cast<std::int64_t>(png->yukseklik);
    }
    kayitlar.push_back(std::move(s));
  }
  if (kayitlar.empty()) return {hataliSonuc(komut, "ekran_alinamadi")};
  return kayitlar;
}

std::vector<protokol::Sonuc> ekranGoruntusuIsle(Yurutucu& y, const BaglamPtr& b, const protokol::Komut& k) {
  auto yakalayici = y.servisler().Al<EkranYakalayici>();
  if (!yakalayici) return {hataliSonuc(k, "desteklenmiyor")};
  return ekranGoruntusu(*yakalayici, b, k);
}

void ekranServisKur(Servisler& s) { s.Koy<EkranYakalayici>(YerelEkranYakalayici()); }

}  // namespace yorvel::komut
