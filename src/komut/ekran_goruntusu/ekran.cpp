#include "komut/ekran_goruntusu/ekran.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "komut/ekran_goruntusu/zlib_islev.h"
#include "komut/kayit_defteri.h"
#include "protokol/base64.h"
#include "protokol/katalog.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_resize.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace yorvel::komut {
namespace {

constexpr double kKucultme = 0.8;
constexpr int kOrnekAdimi = 32;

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
  // Premultiplied components are resampled each on its own, alpha among them.
  stbir_resize_uint8_generic(g.piksel.data(), g.genislik, g.yukseklik, g.genislik * 4, k.piksel.data(),
                             k.genislik, k.yukseklik, k.genislik * 4, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                             STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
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

  z_stream z{};
  if (zl->deflateInit_(&z, Z_BEST_SPEED, ZLIB_VERSION, static_cast<int>(sizeof z)) != Z_OK) return Hata::Yeni("komut: zlib başlatılamadı");
  std::vector<std::uint8_t> satir(1 + static_cast<std::size_t>(g.genislik) * (rgb ? 3 : 4));
  std::string idat(zl->deflateBound(&z, static_cast<uLong>(satir.size()) * static_cast<uLong>(g.yukseklik)), '\0');
  z.next_out = reinterpret_cast<Bytef*>(idat.data());
  z.avail_out = static_cast<uInt>(idat.size());
  int r = Z_OK;
  for (int y = 0; y < g.yukseklik && r == Z_OK; ++y) {
    satirHazirla(g, y, rgb, satir);
    z.next_in = satir.data();
    z.avail_in = static_cast<uInt>(satir.size());
    r = zl->deflate(&z, y + 1 == g.yukseklik ? Z_FINISH : Z_NO_FLUSH);
    if (y + 1 < g.yukseklik && r == Z_OK && z.avail_in != 0) r = Z_BUF_ERROR;
  }
  const bool tamam = r == Z_STREAM_END;
  idat.resize(z.total_out);
  zl->deflateEnd(&z);
  if (!tamam) return Hata::Yeni("komut: PNG sıkıştırılamadı");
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
