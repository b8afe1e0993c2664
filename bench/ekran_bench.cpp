// The screenshot path on the X display of DISPLAY (run under
// `xvfb-run -s "-screen 0 2560x1440x24"`): a busy picture is put on the root window, then each
// stage is timed on its own and the whole path (capture, single-colour test, scale to 1920, PNG,
// base64) at once; ImageMagick's Catmull-Rom scale with PNG at its fastest level is the yardstick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "komut/ekran_goruntusu/ekran.h"
#include "protokol/base64.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace yorvel::komut;

// Text-like noise over gradients: about what a busy desktop gives the compressor.
void mesgulResim() {
  static bool cizildi = false;
  if (cizildi) return;
  cizildi = true;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  const int e = DefaultScreen(d), g = DisplayWidth(d, e), y = DisplayHeight(d, e);
  XImage* im = XCreateImage(d, DefaultVisual(d, e), 24, ZPixmap, 0, nullptr, static_cast<unsigned>(g),
                            static_cast<unsigned>(y), 32, 0);
  im->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(im->bytes_per_line) * static_cast<std::size_t>(y)));
  std::mt19937 r(7);
  for (int j = 0; j < y; ++j)
    for (int i = 0; i < g; ++i) {
      const bool yazi = (i / 9 + j / 17) % 3 == 0 && (r() & 3) == 0;
      const unsigned long p = yazi ? 0x202020ul
                                   : static_cast<unsigned long>(((i * 255 / g) << 16) | ((j * 255 / y) << 8) | ((i + j) & 0x7F));
      XPutPixel(im, i, j, p);
    }
  XPutImage(d, DefaultRootWindow(d), DefaultGC(d, e), im, 0, 0, 0, 0, static_cast<unsigned>(g), static_cast<unsigned>(y));
  XSync(d, False);
  XDestroyImage(im);
  XCloseDisplay(d);
}

Goruntu yakala() {
  mesgulResim();
  auto y = YerelEkranYakalayici();
  auto e = y->Ekranlar();
  if (e.empty()) return {};
  auto g = y->Yakala(e[0]);
  return g ? std::move(*g) : Goruntu{};
}

void BM_Yakalama(benchmark::State& s) {
  mesgulResim();
  auto y = YerelEkranYakalayici();
  auto e = y->Ekranlar();
  if (e.empty()) return s.SkipWithError("ekran yok");
  for (auto _ : s) benchmark::DoNotOptimize(y->Yakala(e[0]));
}

void BM_Olcekleme(benchmark::State& s) {
  const Goruntu g = yakala();
  for (auto _ : s) benchmark::DoNotOptimize(olcekle(g, kIlkHedefGenislik));
}

void BM_PngKodlama(benchmark::State& s) {
  const Goruntu k = olcekle(yakala(), kIlkHedefGenislik);
  std::size_t boy = 0;
  for (auto _ : s) boy = pngKodla(k)->size();
  s.counters["png_bayt"] = static_cast<double>(boy);
}

void BM_Base64(benchmark::State& s) {
  const auto png = *pngKodla(olcekle(yakala(), kIlkHedefGenislik));
  const auto* b = reinterpret_cast<const std::uint8_t*>(png.data());
  for (auto _ : s) benchmark::DoNotOptimize(yorvel::protokol::Base64Kodla(yorvel::BaytGorunum(b, png.size())));
}

void BM_TumYol(benchmark::State& s) {
  mesgulResim();
  auto y = YerelEkranYakalayici();
  auto e = y->Ekranlar();
  if (e.empty()) return s.SkipWithError("ekran yok");
  for (auto _ : s) {
    auto g = y->Yakala(e[0]);
    benchmark::DoNotOptimize(tekRenkMi(*g));
    auto png = PngUret(&*g, kIlkHedefGenislik);
    const auto* b = reinterpret_cast<const std::uint8_t*>(png->bayt.data());
    benchmark::DoNotOptimize(yorvel::protokol::Base64Kodla(yorvel::BaytGorunum(b, png->bayt.size())));
  }
}

// ImageMagick on the same capture: read, Catmull-Rom to 1920 wide, PNG at level 1 (quality 10 is
// zlib level 1 with no filter), written to memory-backed /dev/shm.
void BM_ImageMagick(benchmark::State& s) {
  const Goruntu g = yakala();
  if (g.genislik == 0) return s.SkipWithError("ekran yok");
  const std::string girdi = "/dev/shm/yorvel-ekran-bench.rgba";
  FILE* f = std::fopen(girdi.c_str(), "wb");
  std::fwrite(g.piksel.data(), 1, g.piksel.size(), f);
  std::fclose(f);
  const std::string komut = "convert -size " + std::to_string(g.genislik) + "x" + std::to_string(g.yukseklik) +
                            " -depth 8 rgba:" + girdi +
                            " -filter Catrom -resize 1920x -quality 10 png:/dev/shm/yorvel-ekran-bench.png";
  for (auto _ : s) benchmark::DoNotOptimize(std::system(komut.c_str()));
}

BENCHMARK(BM_Yakalama)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Olcekleme)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngKodlama)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Base64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TumYol)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
