#include "komut/ekran_goruntusu/ekran.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <thread>
#include <tuple>

#include <zlib.h>

#include "ortak/hata_eslesme.h"
#include "protokol/base64.h"
#include "sahte.h"

// The single-pass reference of the scaling test: stb's own code in this file.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include "komut/ekran_goruntusu/stb_olcek.h"

namespace yorvel::komut {
namespace {

using test::KomutYap;

// A picture that is not one colour: a gradient with a mark in the middle.
Goruntu resim(int g, int y) {
  Goruntu r{g, y, std::vector<std::uint8_t>(static_cast<std::size_t>(g) * static_cast<std::size_t>(y) * 4, 255)};
  for (int j = 0; j < y; ++j)
    for (int i = 0; i < g; ++i) {
      auto* p = &r.piksel[(static_cast<std::size_t>(j) * static_cast<std::size_t>(g) + static_cast<std::size_t>(i)) * 4];
      p[0] = static_cast<std::uint8_t>(i * 255 / std::max(1, g - 1));
      p[1] = static_cast<std::uint8_t>(j * 255 / std::max(1, y - 1));
      p[2] = 40;
    }
  return r;
}

Goruntu duz(int g, int y, std::uint8_t renk) {
  return {g, y, std::vector<std::uint8_t>(static_cast<std::size_t>(g) * static_cast<std::size_t>(y) * 4, renk)};
}

struct SahteEkran final : EkranYakalayici {
  std::vector<EkranAlani> ekranlar;
  std::vector<Beklenen<Goruntu>> goruntuler;  // one per display
  std::vector<int> yakalananlar;
  std::function<void()> yakalaninca;

  std::vector<EkranAlani> Ekranlar() override { return ekranlar; }
  Beklenen<Goruntu> Yakala(const EkranAlani& a) override {
    for (std::size_t i = 0; i < ekranlar.size(); ++i)
      if (ekranlar[i].x == a.x) {
        yakalananlar.push_back(static_cast<int>(i));
        if (yakalaninca) yakalaninca();
        return goruntuler[i];
      }
    return Hata::Yeni("yok");
  }
};

TEST(EkranGoruntusu, UcEkranIkincisiAlinamaz) {
  SahteEkran e;
  e.ekranlar = {{0, 0, 1280, 1024}, {1280, 0, 800, 600}, {2080, 0, 640, 480}};
  e.goruntuler = {resim(1280, 1024), Hata::Yeni("BitBlt başarısız"), resim(640, 480)};
  auto kayitlar = ekranGoruntusu(e, Baglam::Arka(), KomutYap("ekran_goruntusu", {{"ekran", "tum"}}));
  ASSERT_EQ(kayitlar.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(kayitlar[i].OturumID, "oturum-1");
    EXPECT_EQ(kayitlar[i].KomutID, "komut-7");
    EXPECT_EQ(kayitlar[i].EkranNo, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(kayitlar[i].EkranSayisi, 3);
  }
  EXPECT_TRUE(kayitlar[0].Ok);
  EXPECT_EQ(kayitlar[0].Alanlar, (protokol::Harita{{"genislik", 1280}, {"yukseklik", 1024}}));  // not scaled
  auto png = protokol::Base64Coz(kayitlar[0].VeriB64);
  ASSERT_TRUE(png);
  EXPECT_EQ(std::string(png->begin(), png->begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_FALSE(kayitlar[1].Ok);
  EXPECT_EQ(kayitlar[1].Hata, "ekran_alinamadi");
  EXPECT_TRUE(kayitlar[1].VeriB64.empty());
  EXPECT_TRUE(kayitlar[2].Ok);
}

// Every record must be sendable: no more displays than a record can number, and a screen whose
// pixel format the capture cannot read is reported as such.
TEST(EkranGoruntusu, KayitlarGecerliKalir) {
  SahteEkran e;
  for (int i = 0; i < 20; ++i) {
    e.ekranlar.push_back({i * 64, 0, 64, 64});
    e.goruntuler.push_back(resim(64, 64));
  }
  auto k = ekranGoruntusu(e, Baglam::Arka(), KomutYap("ekran_goruntusu", {{"ekran", "tum"}}));
  ASSERT_EQ(k.size(), static_cast<std::size_t>(protokol::kEnCokEkran));
  for (const auto& s : k) {
    EXPECT_TAMAM(s.Dogrula());
    EXPECT_EQ(s.EkranSayisi, protokol::kEnCokEkran);
  }
  EXPECT_EQ(k.back().EkranNo, protokol::kEnCokEkran);

  SahteEkran bicim;
  bicim.ekranlar = {{0, 0, 64, 64}};
  bicim.goruntuler = {Hata::Sar("16 bit: ", ErrEkranBicimi())};
  k = ekranGoruntusu(bicim, Baglam::Arka(), KomutYap("ekran_goruntusu"));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].Hata, "desteklenmiyor");
}

// One screenshot at a time: a second one waits until the first has let its images go, and one
// whose context ends while it waits gives up without capturing.
TEST(EkranGoruntusu, BirSeferdeBirEkranGoruntusu) {
  SahteEkran e;
  e.ekranlar = {{0, 0, 64, 64}};
  e.goruntuler = {resim(64, 64)};
  auto iceride = Sinyal::Yeni(), birak = Sinyal::Yeni();
  std::atomic<int> ayniAnda{0}, enCok{0};
  e.yakalaninca = [&] {
    enCok = std::max(enCok.load(), ++ayniAnda);
    iceride->Ver();
    birak->Bekle(std::chrono::seconds(10));
    --ayniAnda;
  };
  std::thread ilk([&] { (void)ekranGoruntusu(e, Baglam::Arka(), KomutYap("ekran_goruntusu")); });
  ASSERT_TRUE(iceride->Bekle(std::chrono::seconds(10)));
  // The first holds its turn: a second whose context ends while waiting is refused.
  auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
  std::thread bekleyen([&, b = baglam] {
    auto k = ekranGoruntusu(e, b, KomutYap("ekran_goruntusu"));
    EXPECT_EQ(k.at(0).Hata, "ekran_alinamadi");
  });
  iptal();
  bekleyen.join();
  std::thread ikinci([&] { EXPECT_TRUE(ekranGoruntusu(e, Baglam::Arka(), KomutYap("ekran_goruntusu")).at(0).Ok); });
  birak->Ver();
  ilk.join();
  ikinci.join();
  EXPECT_EQ(enCok.load(), 1);
  EXPECT_EQ(e.yakalananlar.size(), 2u);
}

TEST(EkranGoruntusu, BirincilKilitliVeEkransiz) {
  SahteEkran e;
  e.ekranlar = {{0, 0, 2560, 1440}, {2560, 0, 800, 600}};
  e.goruntuler = {duz(2560, 1440, 0), resim(800, 600)};
  auto k = ekranGoruntusu(e, Baglam::Arka(), KomutYap("ekran_goruntusu"));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].Hata, "ekran_kilitli");
  EXPECT_EQ(k[0].EkranSayisi, 1);
  EXPECT_EQ(e.yakalananlar, std::vector<int>{0});

  e.ekranlar.clear();
  k = ekranGoruntusu(e, Baglam::Arka(), KomutYap("ekran_goruntusu", {{"ekran", "tum"}}));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].Hata, "desteklenmiyor");
  EXPECT_EQ(k[0].EkranNo, 0);
}

TEST(EkranGoruntusu, BaglamBitince) {
  SahteEkran e;
  e.ekranlar = {{0, 0, 64, 64}, {64, 0, 64, 64}, {128, 0, 64, 64}};
  e.goruntuler = {resim(64, 64), resim(64, 64), resim(64, 64)};
  auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
  e.yakalaninca = iptal;  // ends after the first capture
  auto k = ekranGoruntusu(e, baglam, KomutYap("ekran_goruntusu", {{"ekran", "tum"}}));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_TRUE(k[0].Ok);
  EXPECT_EQ(k[0].EkranSayisi, 3);

  k = ekranGoruntusu(e, baglam, KomutYap("ekran_goruntusu", {{"ekran", "tum"}}));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].Hata, "ekran_alinamadi");
  EXPECT_EQ(k[0].EkranNo, 0);
}

// An image whose rows arrive while it is in use, as a capture on a thread of its own delivers them:
// the pixels of `kaynak` are copied in strip by strip, each strip announced after it is written,
// and the copying stops for good after `kesilme` rows when that is set. Rows not yet in hold a
// colour of their own, so a reader that does not wait sees it; the strips come slower than a
// reader takes them, as from a server that copies into fresh memory.
struct GelenGoruntu {
  Goruntu goruntu;
  std::thread besleyici;

  GelenGoruntu(const Goruntu& kaynak, std::optional<int> kesilme = std::nullopt) {
    const std::size_t satir = static_cast<std::size_t>(kaynak.genislik) * 4;
    auto veri = std::make_shared<std::vector<std::uint8_t>>(satir * static_cast<std::size_t>(kaynak.yukseklik), 0x5A);
    auto kapi = std::make_shared<SatirKapisi>();
    goruntu.genislik = kaynak.genislik;
    goruntu.yukseklik = kaynak.yukseklik;
    goruntu.duzen = kaynak.duzen;
    goruntu.dis = std::shared_ptr<const std::uint8_t>(veri, veri->data());
    goruntu.adim = satir;
    goruntu.kapi = kapi;
    besleyici = std::thread([kaynak, veri, kapi, satir, kesilme] {
      for (int y = 0; y < kaynak.yukseklik; y += 37) {
        const int h = std::min(37, kaynak.yukseklik - y);
        if (kesilme && y + h > *kesilme) return kapi->Boz();
        for (int j = y; j < y + h; ++j) std::memcpy(veri->data() + static_cast<std::size_t>(j) * satir, kaynak.Satir(j), satir);
        kapi->Ilerle(y + h);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~GelenGoruntu() { besleyici.join(); }
};

TEST(EkranGoruntusu, SatirlarGelirkenOkunurKesilirseAlinamadi) {
  Goruntu tam = resim(2560, 1440);
  tam.duzen = PikselDuzeni::BGRX;  // as an X screen gives it
  SahteEkran e;
  e.ekranlar = {{0, 0, 2560, 1440}};
  e.goruntuler = {tam};
  const auto beklenen = ekranGoruntusu(e, Baglam::Arka(), KomutYap("ekran_goruntusu"));
  ASSERT_EQ(beklenen.size(), 1u);
  ASSERT_TRUE(beklenen[0].Ok) << beklenen[0].Hata;
  {
    GelenGoruntu gelen(tam);
    e.goruntuler = {gelen.goruntu};
    const auto k = ekranGoruntusu(e, Baglam::Arka(), KomutYap("ekran_goruntusu"));
    ASSERT_EQ(k.size(), 1u);
    EXPECT_TRUE(k[0].Ok) << k[0].Hata;
    EXPECT_EQ(k[0].VeriB64, beklenen[0].VeriB64);
  }
  // Broken off half way: a picture, or a black screen that would read as locked, is no capture.
  for (const Goruntu& kaynak : {tam, duz(2560, 1440, 0)}) {
    GelenGoruntu gelen(kaynak, 720);
    e.goruntuler = {gelen.goruntu};
    const auto k = ekranGoruntusu(e, Baglam::Arka(), KomutYap("ekran_goruntusu"));
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].Hata, "ekran_alinamadi");
    EXPECT_FALSE(olcekliPng(gelen.goruntu, 1920));
    EXPECT_FALSE(olcekle(gelen.goruntu, 1920).Gecerli());
  }
}

TEST(TekRenk, YalnizOrnekNoktalariBakilir) {
  EXPECT_TRUE(tekRenkMi(duz(2560, 1440, 0)));
  EXPECT_TRUE(tekRenkMi(Goruntu{}));
  auto g = duz(2560, 1440, 0);
  // Steps are 80 × 45: a pixel between sampled points goes unseen, one on the grid does not.
  g.piksel[(45 * 2560 + 81) * 4] = 9;
  EXPECT_TRUE(tekRenkMi(g));
  g.piksel[(45 * 2560 + 80) * 4 + 3] = 254;  // alpha counts too
  EXPECT_FALSE(tekRenkMi(g));
  // The fourth byte of BGRX means nothing.
  auto x = duz(2560, 1440, 0);
  x.duzen = PikselDuzeni::BGRX;
  x.piksel[(45 * 2560 + 80) * 4 + 3] = 254;
  EXPECT_TRUE(tekRenkMi(x));
  x.piksel[(45 * 2560 + 80) * 4 + 2] = 1;
  EXPECT_FALSE(tekRenkMi(x));
  // Narrower than 32: every pixel is a sample.
  auto dar = duz(20, 10, 7);
  dar.piksel[(9 * 20 + 19) * 4 + 1] = 8;
  EXPECT_FALSE(tekRenkMi(dar));
}

TEST(PngUret, KucultmeDizisiHepTamGoruntudenVeTabanda320) {
  const Goruntu tam = resim(2560, 1440);
  std::vector<int> genislikler;
  // Too big until the width falls under 1000.
  auto kodla = [&](const Goruntu& g, int hedef) -> Beklenen<Png> {
    EXPECT_EQ(&g, &tam);
    genislikler.push_back(hedef);
    return Png{std::string(hedef >= 1000 ? kPngSiniri + 1 : 10, 'x'), hedef, 1440 * hedef / 2560};
  };
  auto p = PngUret(&tam, kIlkHedefGenislik, kodla);
  ASSERT_TRUE(p);
  EXPECT_EQ(genislikler, (std::vector<int>{1920, 1536, 1228, 982}));
  EXPECT_EQ(p->genislik, 982);

  genislikler.clear();
  p = PngUret(&tam, kIlkHedefGenislik, [&](const Goruntu&, int hedef) -> Beklenen<Png> {
    genislikler.push_back(hedef);
    return Png{std::string(kPngSiniri + 1, 'x'), hedef, 1};
  });
  // Still too big at the floor of both sides: an error, never a record that cannot be sent.
  EXPECT_FALSE(p);
  EXPECT_EQ(genislikler, (std::vector<int>{1920, 1536, 1228, 982, 785, 628, 502, 401, 320}));

  // A tall, narrow screen goes on shrinking below the floor of the width until its height is in.
  const Goruntu uzun = resim(330, 16000);
  genislikler.clear();
  p = PngUret(&uzun, kIlkHedefGenislik, [&](const Goruntu& g, int hedef) -> Beklenen<Png> {
    const int genislik = std::min(hedef, g.genislik);
    const int yukseklik = 16000 * genislik / 330;
    genislikler.push_back(genislik);
    return Png{std::string(yukseklik > 4000 ? kPngSiniri + 1 : 10, 'x'), genislik, yukseklik};
  });
  ASSERT_TRUE(p);
  EXPECT_EQ(genislikler, (std::vector<int>{330, 264, 211, 168, 134, 107, 85, 68}));
  EXPECT_LE(p->yukseklik, 4000);

  EXPECT_FALSE(PngUret(nullptr, kIlkHedefGenislik));
  EXPECT_FALSE(PngUret(&tam, kIlkHedefGenislik, [](const Goruntu&, int) -> Beklenen<Png> {
    return Hata::Yeni("kodlanamadı");
  }));
}

TEST(Olcekle, OrantiliVeAsagiDogru) {
  const Goruntu g = resim(2560, 1440);
  auto k = olcekle(g, 1920);
  EXPECT_EQ(k.genislik, 1920);
  EXPECT_EQ(k.yukseklik, 1080);
  EXPECT_EQ(k.piksel.size(), 1920u * 1080 * 4);
  EXPECT_EQ(olcekle(g, 2560).piksel, g.piksel);  // the same width is untouched
  EXPECT_EQ(olcekle(g, 4000).genislik, 2560);     // never up
  auto ince = olcekle(resim(4000, 3), 320);       // height at least 1
  EXPECT_EQ(ince.yukseklik, 1);
  // A flat picture stays flat: the kernel's weights sum to one.
  auto d = olcekle(duz(1000, 500, 200), 333);
  for (auto b : d.piksel) ASSERT_EQ(b, 200);
}

// Bands on two threads give exactly what stb's single pass over the whole image gives.
TEST(Olcekle, StbIleAyni) {
  for (auto [g, h, hedef] : {std::tuple{2560, 1440, 1920}, {1931, 1207, 1536}, {1000, 511, 999}, {640, 3, 320}}) {
    Goruntu kaynak;
    kaynak.genislik = g;
    kaynak.yukseklik = h;
    kaynak.piksel.resize(static_cast<std::size_t>(g) * static_cast<std::size_t>(h) * 4);
    std::mt19937 r(static_cast<unsigned>(g));
    for (auto& b : kaynak.piksel) b = static_cast<std::uint8_t>(r());
    const Goruntu k = olcekle(kaynak, hedef);
    std::vector<std::uint8_t> tek(k.piksel.size());
    ASSERT_TRUE(stbir_resize_uint8_generic(kaynak.piksel.data(), g, h, g * 4, tek.data(), k.genislik, k.yukseklik,
                                           k.genislik * 4, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                           STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr));
    EXPECT_TRUE(k.piksel == tek) << g << "x" << h << " -> " << hedef;
  }
}

// The PNG decoded again (chunks, their checksums, the zlib stream, the row filters) gives back the
// pixels, whether the rows went through one compressor or two.
std::vector<std::uint8_t> pngCoz(const std::string& png, int& g, int& y, int& kanal) {
  auto oku32 = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 3]));
  };
  std::string idat;
  for (std::size_t i = 8; i + 12 <= png.size();) {
    const std::uint32_t n = oku32(i);
    const std::string tur = png.substr(i + 4, 4);
    const auto* p = reinterpret_cast<const Bytef*>(png.data() + i + 4);
    EXPECT_EQ(::crc32(0, p, n + 4), oku32(i + 8 + n)) << tur;
    if (tur == "IHDR") {
      g = static_cast<int>(oku32(i + 8));
      y = static_cast<int>(oku32(i + 12));
      kanal = png[i + 17] == 2 ? 3 : 4;
    }
    if (tur == "IDAT") idat += png.substr(i + 8, n);
    i += 12 + n;
  }
  uLongf boy = static_cast<uLongf>(y) * (1 + static_cast<uLongf>(g) * static_cast<uLongf>(kanal));
  std::vector<std::uint8_t> ham(boy);
  EXPECT_EQ(::uncompress(ham.data(), &boy, reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())), Z_OK);
  EXPECT_EQ(boy, ham.size());
  // Rows filtered with "Sub" (1) get each byte back by adding the byte a pixel before; the filter
  // byte is left as 0 once undone.
  const std::size_t satirBoyu = 1 + static_cast<std::size_t>(g) * static_cast<std::size_t>(kanal);
  for (std::size_t j = 0; j < static_cast<std::size_t>(y); ++j) {
    std::uint8_t* satir = ham.data() + j * satirBoyu;
    EXPECT_LE(satir[0], 1) << "row " << j;
    if (satir[0] == 1)
      for (std::size_t i = 1 + static_cast<std::size_t>(kanal); i < satirBoyu; ++i)
        satir[i] = static_cast<std::uint8_t>(satir[i] + satir[i - static_cast<std::size_t>(kanal)]);
    satir[0] = 0;
  }
  return ham;
}

TEST(PngKodla, CozulunceAyniPikseller) {
  for (auto [g, y, opakMi] : {std::tuple{1920, 1080, true}, {300, 100, true}, {640, 480, false}}) {
    SCOPED_TRACE(std::to_string(g) + "x" + std::to_string(y));
    Goruntu r{g, y, std::vector<std::uint8_t>(static_cast<std::size_t>(g) * static_cast<std::size_t>(y) * 4)};
    std::mt19937 t(static_cast<unsigned>(y));
    for (std::size_t i = 0; i < r.piksel.size(); ++i)  // noise in the top half, flat below
      r.piksel[i] = (i % 4 == 3) ? (opakMi ? 255 : 0) : (i < r.piksel.size() / 2 ? static_cast<std::uint8_t>(t()) : 90);
    if (!opakMi)
      for (std::size_t i = 0; i < r.piksel.size(); i += 4) r.piksel[i] = r.piksel[i + 1] = r.piksel[i + 2] = 0;
    auto png = pngKodla(r);
    ASSERT_TRUE(png) << png.hata().Metin();
    int cg = 0, cy = 0, kanal = 0;
    const auto ham = pngCoz(*png, cg, cy, kanal);
    ASSERT_EQ(cg, g);
    ASSERT_EQ(cy, y);
    ASSERT_EQ(kanal, opakMi ? 3 : 4);
    std::size_t farkli = 0;
    for (int j = 0; j < y; ++j) {
      const std::uint8_t* satir = ham.data() + static_cast<std::size_t>(j) * (1 + static_cast<std::size_t>(g * kanal));
      ASSERT_EQ(satir[0], 0);
      for (int i = 0; i < g; ++i)
        for (int c = 0; c < kanal; ++c)
          farkli += satir[1 + i * kanal + c] != r.piksel[(static_cast<std::size_t>(j) * static_cast<std::size_t>(g) + static_cast<std::size_t>(i)) * 4 + static_cast<std::size_t>(c)];
    }
    EXPECT_EQ(farkli, 0u);
  }
}

// Scaling and encoding band by band decodes to the scaled image, from pixels of either layout
// held elsewhere with padded rows, across the seam between the two threads.
TEST(OlcekliPng, OlcekleninKodlanmisi) {
  for (auto [g, y, hedef, bgrx] : {std::tuple{2560, 1440, 1920, true}, {1931, 1207, 1536, false}, {700, 300, 320, true},
                                    {640, 480, 640, false}}) {
    SCOPED_TRACE(std::to_string(g) + "x" + std::to_string(y) + " -> " + std::to_string(hedef));
    const std::size_t adim = static_cast<std::size_t>(g) * 4 + 12;
    auto veri = std::make_shared<std::vector<std::uint8_t>>(adim * static_cast<std::size_t>(y));
    std::mt19937 t(static_cast<unsigned>(g));
    for (std::size_t i = 0; i < veri->size(); ++i)  // noise in the top half, bands of colour below
      (*veri)[i] = i % 4 == 3 && !bgrx ? 255 : i < veri->size() / 2 ? static_cast<std::uint8_t>(t()) : static_cast<std::uint8_t>(i / adim);
    Goruntu kaynak;
    kaynak.genislik = g;
    kaynak.yukseklik = y;
    kaynak.duzen = bgrx ? PikselDuzeni::BGRX : PikselDuzeni::RGBA;
    kaynak.dis = std::shared_ptr<const std::uint8_t>(veri, veri->data());
    kaynak.adim = adim;
    const Goruntu k = olcekle(kaynak, hedef);
    auto png = olcekliPng(kaynak, hedef);
    ASSERT_TRUE(png) << png.hata().Metin();
    ASSERT_EQ(png->genislik, k.genislik);
    ASSERT_EQ(png->yukseklik, k.yukseklik);
    int cg = 0, cy = 0, kanal = 0;
    const auto ham = pngCoz(png->bayt, cg, cy, kanal);
    ASSERT_EQ(cg, k.genislik);
    ASSERT_EQ(cy, k.yukseklik);
    ASSERT_EQ(kanal, 3);
    std::size_t farkli = 0;
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cg; ++i)
        for (int c = 0; c < 3; ++c)
          farkli += ham[static_cast<std::size_t>(j) * (1 + static_cast<std::size_t>(cg) * 3) + 1 + static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(c)] !=
                    k.Satir(j)[static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(c)];
    EXPECT_EQ(farkli, 0u);
  }
}

}  // namespace
}  // namespace yorvel::komut
