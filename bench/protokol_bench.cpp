// Encoding and decoding speed of relay frames, and the heap they need: a screenshot result of
// several MB (the largest frame the agent sends) and a small command (the most frequent one it
// receives). Memory is measured with a counting allocator: "tepe_kat" is the highest number of
// bytes live on the heap during one operation beyond those live before it, as a multiple of the
// frame size; "ayirma" is the number of allocations per operation.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "protokol/base64.h"
#include "protokol/mesaj.h"

namespace {

// Bytes live on the heap, as malloc_usable_size reports them, so the allocator's rounding is
// included; gTepe holds the highest value gCanli has reached since the last Olcum reset it, and
// gAyirma counts allocations.
std::atomic<std::size_t> gCanli{0};
std::atomic<std::size_t> gTepe{0};
std::atomic<std::size_t> gAyirma{0};

// A zero-byte request is raised to one so that malloc returns a distinct pointer, and failure
// throws as operator new must.
void* Ayir(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  // fetch_add returns the old total, so adding the size once more gives the total after this
  // allocation: for example, 100 live plus 32 gives 132.
  const std::size_t simdi = gCanli.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  std::size_t tepe = gTepe.load(std::memory_order_relaxed);
  // compare_exchange_weak reloads tepe when it fails, so the loop ends once this total is stored
  // or another thread has already stored a higher one.
  while (simdi > tepe && !gTepe.compare_exchange_weak(tepe, simdi, std::memory_order_relaxed)) {
  }
  gAyirma.fetch_add(1, std::memory_order_relaxed);
  return p;
}

// Subtracts the same usable size that Ayir added, so the live count falls back to where it was
// once every block is freed; a null pointer changes nothing.
void Birak(void* p) {
  if (p == nullptr) return;
  gCanli.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

// These global replacements route the plain, array and nothrow forms of new and delete in the
// whole program through the counters, including allocations made by the benchmark library.
void* operator new(std::size_t n) { return Ayir(n); }
void* operator new[](std::size_t n) { return Ayir(n); }
// The nothrow form turns bad_alloc into a null result.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Ayir(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Birak(p); }
void operator delete[](void* p) noexcept { Birak(p); }
// The sized forms ignore the size they are given and release the usable size, which matches what
// Ayir counted.
void operator delete(void* p, std::size_t) noexcept { Birak(p); }
void operator delete[](void* p, std::size_t) noexcept { Birak(p); }

namespace {

using namespace yorvel::protokol;

// A screenshot result whose image is 4.2 MB of incompressible bytes: 5.6 MB of base64.
const Sonuc& BuyukSonuc() {
  // Built once, on the first call; each benchmark makes that call before its timing loop, so this
  // data is already live at every baseline.
  static const Sonuc s = [] {
    std::mt19937_64 r(42);
    // A fixed seed gives the same random bytes on every run; 4,200,000 bytes become 5,600,000
    // base64 characters (4 for each 3).
    yorvel::Baytlar resim(4200000);
    for (auto& b : resim) b = static_cast<std::uint8_t>(r());
    Sonuc x;
    x.OturumID = "7f3c2a90-oturum";
    x.KomutID = "k-ekran-1";
    x.Ok = true;
    x.Ozet = "Ekran 1/2: 2560×1440 → 1920×1080, PNG";
    x.Alanlar = Harita{{"genislik", 1920}, {"yukseklik", 1080}, {"bicim", "png"}, {"olcek", 0.75}};
    x.EkranNo = 1;
    x.EkranSayisi = 2;
    x.VeriB64 = Base64Kodla(resim);
    return x;
  }();
  return s;
}

const Komut& KucukKomut() {
  static const Komut k = [] {
    Komut x;
    x.OturumID = "7f3c2a90-oturum";
    x.KomutID = "k-12";
    x.Komut = "ag_tani";
    x.Parametreler = Harita{{"hedef", "posta.ornek.example"}, {"port", 443.0}};
    return x;
  }();
  return k;
}

struct Olcum {
  std::size_t canliBas, ayirmaBas;
  // Resetting the peak to the current live bytes makes Tepe the growth within one operation: 10 MB
  // live at the start and 22 MB at most during the operation give 12 MB.
  Olcum() : canliBas(gCanli.load()), ayirmaBas(gAyirma.load()) { gTepe.store(canliBas); }
  std::size_t Tepe() const { return gTepe.load() - canliBas; }
  std::size_t Ayirma() const { return gAyirma.load() - ayirmaBas; }
};

void Raporla(benchmark::State& st, std::size_t cerceve, std::size_t tepe, std::size_t ayirma) {
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * cerceve));
  st.counters["cerceve_B"] = static_cast<double>(cerceve);
  st.counters["tepe_B"] = static_cast<double>(tepe);
  // For example, a 5.6 MB frame with an 11.2 MB peak gives 2.0.
  st.counters["tepe_kat"] = static_cast<double>(tepe) / static_cast<double>(cerceve);
  st.counters["ayirma"] = static_cast<double>(ayirma);
}

void Paketleme(benchmark::State& st, const Mesaj& m) {
  std::size_t tepe = 0, ayirma = 0, boyut = 0;
  for (auto _ : st) {
    Olcum o;
    auto p = Paketle(m);
    if (!p) st.SkipWithError(p.hata().Metin().c_str());
    boyut = p->size();
    // The peak is the largest seen over all iterations; the allocation count is taken from the
    // last iteration.
    tepe = std::max(tepe, o.Tepe());
    ayirma = o.Ayirma();
    benchmark::DoNotOptimize(p);
  }
  Raporla(st, boyut, tepe, ayirma);
}

void Cozme(benchmark::State& st, const Mesaj& m) {
  // The frame is packed once outside the loop, so only decoding is measured, and its own bytes
  // fall below the baseline.
  const std::string cerceve = *Paketle(m);
  std::size_t tepe = 0, ayirma = 0;
  for (auto _ : st) {
    Olcum o;
    auto c = Coz(cerceve);
    if (!c) st.SkipWithError(c.hata().Metin().c_str());
    tepe = std::max(tepe, o.Tepe());
    ayirma = o.Ayirma();
    benchmark::DoNotOptimize(c);
  }
  Raporla(st, cerceve.size(), tepe, ayirma);
}

void ZarfIleCozme(benchmark::State& st, const Mesaj& m) {
  const std::string cerceve = *Paketle(m);
  std::size_t tepe = 0, ayirma = 0;
  for (auto _ : st) {
    Olcum o;
    // The envelope is decoded first and the message from it, both within the measured span.
    auto z = ZarfCoz(cerceve);
    auto c = z->Mesaj();
    if (!c) st.SkipWithError(c.hata().Metin().c_str());
    tepe = std::max(tepe, o.Tepe());
    ayirma = o.Ayirma();
    benchmark::DoNotOptimize(c);
  }
  Raporla(st, cerceve.size(), tepe, ayirma);
}

void BM_PaketleBuyukSonuc(benchmark::State& st) { Paketleme(st, BuyukSonuc()); }
void BM_CozBuyukSonuc(benchmark::State& st) { Cozme(st, BuyukSonuc()); }
void BM_ZarfCozMesajBuyukSonuc(benchmark::State& st) { ZarfIleCozme(st, BuyukSonuc()); }
void BM_PaketleKucukKomut(benchmark::State& st) { Paketleme(st, KucukKomut()); }
void BM_CozKucukKomut(benchmark::State& st) { Cozme(st, KucukKomut()); }

BENCHMARK(BM_PaketleBuyukSonuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CozBuyukSonuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZarfCozMesajBuyukSonuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaketleKucukKomut);
BENCHMARK(BM_CozKucukKomut);

}  // namespace

BENCHMARK_MAIN();
