// Registration writes per second: the write the relay makes for a key it has not seen (CihazYaz with
// the device's words, one transaction), over SQLite (relay.db in WAL with synchronous=FULL in a
// temporary folder) and over PostgreSQL when YORVEL_PG_ADRES names a database (postgresql://...;
// skipped otherwise). One writer, as the core writes under its own lock; the rate is per wall-clock
// second (the wait for the disk or the server is the cost).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "relay/depo/pg_depo.h"
#include "relay/depo/sqlite_depo.h"

namespace {

using namespace yorvel;
using namespace yorvel::relay;

void yazimlar(benchmark::State& st, DurumDeposu& depo) {
  // Keys and codes of this run only: a database kept from an earlier run holds others.
  const std::string onEk = std::to_string(std::random_device{}()) + "-";
  const CihazBeyani beyan{"PC-1", "windows", "1.0.0", std::vector<std::string>{"sistem_bilgisi", "disk_durumu"},
                          true, ""};
  std::int64_t i = 0;
  for (auto _ : st) {
    const std::string n = onEk + std::to_string(i++);
    if (Hata h = depo.CihazYaz(CihazKaydi{"anahtar-" + n, n, "", std::chrono::system_clock::now()}, &beyan)) {
      st.SkipWithError(h.Metin().c_str());
      break;
    }
  }
  st.counters["yazim_sn"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_KayitYazimi_Sqlite(benchmark::State& st) {
  const auto dizin = std::filesystem::temp_directory_path() / ("yorvel-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directory(dizin);
  {
    auto depo = SqliteDepo::Ac((dizin / "relay.db").string());
    if (!depo || (*depo)->Yukle().hata()) {
      st.SkipWithError("SQLite açılamadı");
    } else {
      yazimlar(st, **depo);
    }
  }
  std::filesystem::remove_all(dizin);
}

void BM_KayitYazimi_Pg(benchmark::State& st) {
  const char* adres = std::getenv("YORVEL_PG_ADRES");
  if (adres == nullptr) {
    st.SkipWithError("YORVEL_PG_ADRES yok");
    return;
  }
  auto depo = PgDepo::Ac(adres);
  if (!depo || (*depo)->Yukle().hata()) {
    st.SkipWithError("PostgreSQL açılamadı");
    return;
  }
  yazimlar(st, **depo);
}

BENCHMARK(BM_KayitYazimi_Sqlite)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_KayitYazimi_Pg)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
