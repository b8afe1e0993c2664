// Keeping results for a set number of days: a sweep when started and then once an hour removes the
// older results and the screenshots no result names any more.
#pragma once

#include <chrono>
#include <memory>

#include "temel/beklenen.h"
#include "temel/gunluk.h"
#include "temel/saat.h"

namespace yorvel::relay {

inline constexpr std::chrono::hours kSupurmeAraligi{1};

// A history that can forget old results (SqliteGecmis, PgGecmis).
class EskiSonuclar {
 public:
  virtual ~EskiSonuclar() = default;
  // Removes the results older than `sinir` and then the screenshots no result names any more; the
  // number of results removed.
  virtual Beklenen<std::size_t> EskileriSil(std::chrono::system_clock::time_point sinir) = 0;
};

class SaklamaSupurgesi : public std::enable_shared_from_this<SaklamaSupurgesi> {
 public:
  // Sweeps once now, then every kSupurmeAraligi on the clock's own thread while it lives.
  static std::shared_ptr<SaklamaSupurgesi> Baslat(std::shared_ptr<EskiSonuclar> gecmis, std::chrono::days gun,
                                                  SaatPtr saat, GunlukcuPtr log);
  // One sweep: the results older than the setting's days before the clock's wall time.
  void Supur();

 private:
  SaklamaSupurgesi(std::shared_ptr<EskiSonuclar> gecmis, std::chrono::days gun, SaatPtr saat, GunlukcuPtr log)
      : gecmis_(std::move(gecmis)), gun_(gun), saat_(std::move(saat)), log_(std::move(log)) {}
  void zamanla();

  const std::shared_ptr<EskiSonuclar> gecmis_;
  const std::chrono::days gun_;
  const SaatPtr saat_;
  const GunlukcuPtr log_;
};

}  // namespace yorvel::relay
