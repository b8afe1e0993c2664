// The screenshot path on the X display of DISPLAY (run under
// `xvfb-run -s "-screen 0 2560x1440x24"`): a busy picture is put on the root window, then each
// stage is timed on its own and the whole path (capture, single-colour test, scale to 1920, PNG,
// base64) at once; ImageMagick's Catmull-Rom scale with PNG at its fastest level is the yardstick.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "komut/ekran_goruntusu/ekran.h"
#include "protokol/base64.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace yorvel::komut;

// A busy desktop: a gradient background, windows of text (a small random "font" set in lines, so
// that words repeat as they do on a real screen), and a photograph-like region of fine detail.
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
  constexpr int kGlifG = 7, kGlifY = 12, kGlifSayisi = 64;
  std::vector<std::uint16_t> glifler(kGlifSayisi * kGlifY);
  for (auto& satir : glifler) satir = static_cast<std::uint16_t>(r() & 0x7F);
  std::vector<int> metin(4096);
  for (auto& k : metin) k = (r() % 6 == 0) ? -1 : static_cast<int>(r() % kGlifSayisi);  // -1: a space
  auto pencerede = [&](int i, int j) { return (i > g / 20 && i < g * 11 / 20 && j > y / 10 && j < y * 9 / 10) ||
                                               (i > g * 12 / 20 && i < g * 19 / 20 && j > y / 10 && j < y / 2); };
  auto fotografta = [&](int i, int j) { return i > g * 12 / 20 && i < g * 19 / 20 && j > y * 11 / 20 && j < y * 9 / 10; };
  for (int j = 0; j < y; ++j)
    for (int i = 0; i < g; ++i) {
      unsigned long p;
      if (fotografta(i, j)) {
        const int t = static_cast<int>(r() % 24);
        p = static_cast<unsigned long>((((i * 3 + j) / 7 + t) & 0xFF) << 16 | ((j * 2 + t) & 0xFF) << 8 | ((i + t * 2) & 0xFF));
      } else if (pencerede(i, j)) {
        const int satirNo = j / (kGlifY + 4), ici = j % (kGlifY + 4), sutun = i / (kGlifG + 1);
        const int k = metin[static_cast<std::size_t>(satirNo * 131 + sutun) % metin.size()];
        const bool murekkep = ici < kGlifY && i % (kGlifG + 1) < kGlifG && k >= 0 &&
                              (glifler[static_cast<std::size_t>(k * kGlifY + ici)] >> (i % (kGlifG + 1)) & 1) != 0;
        p = murekkep ? 0x202020ul : 0xFAFAFAul;
      } else {
        p = static_cast<unsigned long>(((i * 255 / g) << 16) | ((j * 255 / y) << 8) | 0x60);
      }
      XPutPixel(im, i, j, p);
    }
  XPutImage(d, DefaultRootWindow(d), DefaultGC(d, e), im, 0, 0, 0, 0, static_cast<unsigned>(g), static_cast<unsigned>(y));
  XSync(d, False);
  XDestroyImage(im);
  // The connection stays open: when its last client leaves, the X server resets and the root
  // window loses the picture.
}

// Page faults of this process so far (fresh memory is dear on a virtual machine).
long sayfaHatalari() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return r.ru_minflt + r.ru_majflt;
}

Goruntu yakala() {
  mesgulResim();
  auto y = YerelEkranYakalayici();
  auto e = y->Ekranlar();
  if (e.empty()) return {};
  auto g = y->Yakala(e[0]);
  return g && g->Tamam() ? std::move(*g) : Goruntu{};
}

void BM_Yakalama(benchmark::State& s) {
  mesgulResim();
  auto y = YerelEkranYakalayici();
  auto e = y->Ekranlar();
  if (e.empty()) return s.SkipWithError("ekran yok");
  for (auto _ : s) {  // until every row is in
    auto g = y->Yakala(e[0]);
    benchmark::DoNotOptimize(g && g->Tamam());
  }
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

// Scaling and encoding together, band by band, as the command does them.
void BM_OlcekliPng(benchmark::State& s) {
  const Goruntu g = yakala();
  std::size_t boy = 0;
  for (auto _ : s) boy = olcekliPng(g, kIlkHedefGenislik)->bayt.size();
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
  const long hataOnce = sayfaHatalari();
  for (auto _ : s) {
    auto g = y->Yakala(e[0]);
    if (!g) return s.SkipWithError(g.hata().Metin().c_str());
    benchmark::DoNotOptimize(tekRenkMi(*g));
    auto png = PngUret(&*g, kIlkHedefGenislik);
    if (!png) return s.SkipWithError(png.hata().Metin().c_str());
    const auto* b = reinterpret_cast<const std::uint8_t*>(png->bayt.data());
    benchmark::DoNotOptimize(yorvel::protokol::Base64Kodla(yorvel::BaytGorunum(b, png->bayt.size())));
  }
  s.counters["sayfa_hatasi"] =
      benchmark::Counter(static_cast<double>(sayfaHatalari() - hataOnce), benchmark::Counter::kAvgIterations);
}

// ImageMagick on the same capture: read, Catmull-Rom to 1920 wide, PNG at level 1 (quality 10 is
// zlib level 1 with no filter), written to memory-backed /dev/shm.
void BM_ImageMagick(benchmark::State& s) {
  const Goruntu g = yakala();
  if (!g.Gecerli()) return s.SkipWithError("ekran yok");
  const std::string girdi = "/dev/shm/yorvel-ekran-bench.rgba";
  FILE* f = std::fopen(girdi.c_str(), "wb");
  for (int j = 0; j < g.yukseklik; ++j) {  // as opaque RGBA whatever the capture's layout
    std::vector<std::uint8_t> satir(g.Satir(j), g.Satir(j) + static_cast<std::size_t>(g.genislik) * 4);
    if (g.duzen == PikselDuzeni::BGRX)
      for (std::size_t i = 0; i < satir.size(); i += 4) {
        std::swap(satir[i], satir[i + 2]);
        satir[i + 3] = 255;
      }
    std::fwrite(satir.data(), 1, satir.size(), f);
  }
  std::fclose(f);
  const std::string komut = "convert -size " + std::to_string(g.genislik) + "x" + std::to_string(g.yukseklik) +
                            " -depth 8 rgba:" + girdi +
                            " -filter Catrom -resize 1920x -quality 10 png:/dev/shm/yorvel-ekran-bench.png";
  for (auto _ : s) benchmark::DoNotOptimize(std::system(komut.c_str()));
}

BENCHMARK(BM_Yakalama)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Olcekleme)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PngKodlama)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_OlcekliPng)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Base64)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_TumYol)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ImageMagick)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
