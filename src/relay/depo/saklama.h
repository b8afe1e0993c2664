// Keeping results for a set number of days: a sweep when started and then once an hour removes the
// older results and the screenshots no result names any more.
#pragma once

#include <chrono>
#include <memory>

#include "relay/depo/sqlite_gecmis.h"
#include "temel/gunluk.h"
#include "temel/saat.h"

namespace yorvel::relay {

inline constexpr std::chrono::hours kSupurmeAraligi{1};

class SaklamaSupurgesi : public std::enable_shared_from_this<SaklamaSupurgesi> {
 public:
  // Sweeps once now, then every kSupurmeAraligi on the clock's own thread while it lives.
  static std::shared_ptr<SaklamaSupurgesi> Baslat(std::shared_ptr<SqliteGecmis> gecmis, std::chrono::days gun,
                                                  SaatPtr saat, GunlukcuPtr log);
  // One sweep: the results older than the setting's days before the clock's wall time.
  void Supur();

 private:
  SaklamaSupurgesi(std::shared_ptr<SqliteGecmis> gecmis, std::chrono::days gun, SaatPtr saat, GunlukcuPtr log)
      : gecmis_(std::move(gecmis)), gun_(gun), saat_(std::move(saat)), log_(std::move(log)) {}
  void zamanla();

  const std::shared_ptr<SqliteGecmis> gecmis_;
  const std::chrono::days gun_;
  const SaatPtr saat_;
  const GunlukcuPtr log_;
};

}  // namespace yorvel::relay
