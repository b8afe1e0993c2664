// The X11 capture on a private Xvfb server that the test starts: a known picture drawn on the root
// window comes back exactly, a 2560 × 1440 screen is sent at 1920 × 1080, and a black screen is
// reported as locked. A connection that breaks under a capture, the server gone or our connection
// killed, costs that screenshot only. Without an X display there is nothing to capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <tuple>
#include <vector>

#include "komut/ekran_goruntusu/ekran.h"
#include "ortak/sanal_ekran_linux.h"
#include "sahte.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>


namespace yorvel::komut {
namespace {

// A private Xvfb server with a screen of `boyut`, and DISPLAY pointed at it, for the test's life.
std::unique_ptr<yorvel::test::SanalEkran> ozelEkran(const char* boyut) {
  std::string neden;
  auto x = yorvel::test::SanalEkran::Baslat(neden, {}, boyut);
  EXPECT_NE(x, nullptr) << neden;
  if (x) x->Sec();
  return x;
}

// A picture of stripes and a gradient, drawn on the whole root window.
void ciz(int g, int y) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const int e = DefaultScreen(d);
  XImage* im = XCreateImage(d, DefaultVisual(d, e), 24, ZPixmap, 0, nullptr, static_cast<unsigned>(g),
                            static_cast<unsigned>(y), 32, 0);
  im->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(im->bytes_per_line) * static_cast<std::size_t>(y)));
  for (int j = 0; j < y; ++j)
    for (int i = 0; i < g; ++i)
      XPutPixel(im, i, j, static_cast<unsigned long>(((i * 7) % 256) << 16 | ((j * 3) % 256) << 8 | ((i ^ j) & 0xFF)));
  XPutImage(d, DefaultRootWindow(d), DefaultGC(d, e), im, 0, 0, 0, 0, static_cast<unsigned>(g), static_cast<unsigned>(y));
  XSync(d, False);
  XDestroyImage(im);
  XCloseDisplay(d);
}

TEST(EkranX11, BilinenResimVeOlcek) {
  const auto x = ozelEkran("2560x1440x24");
  ASSERT_NE(x, nullptr);
  ciz(2560, 1440);
  auto y = YerelEkranYakalayici();
  auto ekranlar = y->Ekranlar();
  ASSERT_EQ(ekranlar.size(), 1u);
  EXPECT_EQ(ekranlar[0].genislik, 2560);
  EXPECT_EQ(ekranlar[0].yukseklik, 1440);
  // A rectangle inside the screen, and the whole screen, which comes in many strips.
  for (auto [alan, satirlar, sutunlar] :
       {std::tuple{EkranAlani{100, 50, 300, 200}, std::vector<int>{0, 77, 199}, std::vector<int>{0, 13, 299}},
        {ekranlar[0], {0, 50, 51, 52, 719, 720, 1438, 1439}, {0, 1280, 2559}}}) {
    SCOPED_TRACE(std::to_string(alan.genislik) + "x" + std::to_string(alan.yukseklik));
    auto g = y->Yakala(alan);
    ASSERT_TRUE(g) << g.hata().Metin();
    ASSERT_EQ(g->genislik, alan.genislik);
    ASSERT_TRUE(g->Gecerli());
    ASSERT_TRUE(g->Tamam());  // the rows arrive after the image is handed over
    for (int j : satirlar)
      for (int i : sutunlar) {
        const std::uint8_t* p = g->Satir(j) + static_cast<std::size_t>(i) * 4;
        const bool bgrx = g->duzen == PikselDuzeni::BGRX;
        const int X = alan.x + i, Y = alan.y + j;
        EXPECT_EQ(p[bgrx ? 2 : 0], (X * 7) % 256);
        EXPECT_EQ(p[1], (Y * 3) % 256);
        EXPECT_EQ(p[bgrx ? 0 : 2], (X ^ Y) & 0xFF);
        if (!bgrx) {
          EXPECT_EQ(p[3], 255);
        }
      }
  }
  // An image let go before its rows are in stops its capture, and the next capture is whole.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(y->Yakala(ekranlar[0]));
  auto k = ekranGoruntusu(*y, Baglam::Arka(), test::KomutYap("ekran_goruntusu"));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_TRUE(k[0].Ok) << k[0].Hata;
  EXPECT_EQ(k[0].Alanlar, (protokol::Harita{{"genislik", 1920}, {"yukseklik", 1080}}));
}

TEST(EkranX11, SiyahEkranKilitli) {
  const auto x = ozelEkran("1280x1024x24");
  ASSERT_NE(x, nullptr);
  auto k = ekranGoruntusu(*YerelEkranYakalayici(), Baglam::Arka(), test::KomutYap("ekran_goruntusu"));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].Hata, "ekran_kilitli");
}

// Xlib ends the process when a connection breaks, unless told otherwise: the X server going in the
// middle of a capture must cost one screenshot, never the agent.
TEST(EkranX11, KopanBaglantidaSurecYasar) {
  const auto x = ozelEkran("4096x2160x24");
  ASSERT_NE(x, nullptr);
  ciz(4096, 2160);
  auto y = YerelEkranYakalayici();
  // The image comes back while its rows are still being fetched; the server goes under it.
  auto g = y->Yakala(y->Ekranlar().at(0));
  ASSERT_TRUE(g) << g.hata().Metin();
  x->SunucuyuOldur();
  (void)g->Tamam();  // whole or broken off, but answered
  auto k = ekranGoruntusu(*y, Baglam::Arka(), test::KomutYap("ekran_goruntusu"));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_FALSE(k[0].Ok);
}

// Captures whose connection the server closes half-way, as it does when another client asks it to
// (XKillClient, as xkill does): once the image is handed back the server is held still, and while
// the last row is still unfetched (black, and the picture has no black row) the client that holds
// the shared-memory segment is killed. A capture that ended before the server stood still is taken
// again.
class KesilenYakalayici final : public EkranYakalayici {
 public:
  KesilenYakalayici(EkranYakalayici& gercek, yorvel::test::SanalEkran& x) : gercek_(gercek), x_(x) {}
  std::vector<EkranAlani> Ekranlar() override { return gercek_.Ekranlar(); }
  Beklenen<Goruntu> Yakala(const EkranAlani& a) override {
    for (int deneme = 0; deneme < 20; ++deneme) {
      auto g = gercek_.Yakala(a);
      if (!g || !g->kapi) return g;
      x_.Dondur();
      const std::uint8_t* son = g->Satir(g->yukseklik - 1);
      const bool yarida = std::all_of(son, son + static_cast<std::size_t>(g->genislik) * 4,
                                      [](std::uint8_t b) { return b == 0; });
      if (yarida) oldurulen = x_.TutanlariOldur("ShmSeg");
      x_.Birak();
      if (yarida) return g;
      (void)g->Tamam();
    }
    return Hata::Yeni("her yakalama sunucu durmadan bitti");
  }
  int oldurulen = 0;

 private:
  EkranYakalayici& gercek_;
  yorvel::test::SanalEkran& x_;
};

// The server stays, our connection goes: that screenshot fails with an answer, the process goes on,
// and the next one works.
TEST(EkranX11, OldurulenBaglantidaSurecYasar) {
  const auto x = ozelEkran("4096x2160x24");
  ASSERT_NE(x, nullptr);
  ciz(4096, 2160);
  auto y = YerelEkranYakalayici();
  KesilenYakalayici kesilen(*y, *x);
  auto k = ekranGoruntusu(kesilen, Baglam::Arka(), test::KomutYap("ekran_goruntusu"));
  ASSERT_EQ(kesilen.oldurulen, 1);
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].Hata, "ekran_alinamadi");
  k = ekranGoruntusu(*y, Baglam::Arka(), test::KomutYap("ekran_goruntusu"));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_TRUE(k[0].Ok) << k[0].Hata;
}

TEST(EkranX11, EkranYoksaDesteklenmiyor) {
  const char* eski = std::getenv("DISPLAY");
  std::optional<std::string> sakla = eski != nullptr ? std::optional<std::string>(eski) : std::nullopt;
  ::setenv("DISPLAY", ":9999", 1);
  auto k = ekranGoruntusu(*YerelEkranYakalayici(), Baglam::Arka(), test::KomutYap("ekran_goruntusu"));
  if (sakla)
    ::setenv("DISPLAY", sakla->c_str(), 1);
  else
    ::unsetenv("DISPLAY");
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].Hata, "desteklenmiyor");
}

}  // namespace
}  // namespace yorvel::komut
