// Opening the relay's storage in its data folder: relay.db, and on the first start the state file
// an earlier relay kept (durum.json), taken in whole and then renamed durum.json.tasindi.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "relay/cekirdek/durum.h"
#include "relay/depo/sqlite_depo.h"

namespace yorvel::relay {

inline constexpr const char* kVeritabaniAdi = "relay.db";
inline constexpr const char* kEskiDurumAdi = "durum.json";
inline constexpr const char* kTasinanDurumAdi = "durum.json.tasindi";

struct AcilanDepo {
  std::unique_ptr<SqliteDepo> depo;
  Durum durum;
  bool yeni = false;                  // no state was kept: a new secret was made
  std::optional<std::size_t> aktarilan;  // the devices taken in from durum.json, when it was
};

// Opens relay.db in `veri`. A durum.json found beside an empty database is checked whole and
// imported in one transaction (keys, codes, aliases, last registrations; a date not kept counts
// from `simdi`), then renamed. Any failure leaves durum.json where it was and the database without
// a state, and says why. A durum.json beside a database that already holds a state is refused,
// unless it is the very file imported before (an import whose rename did not happen): then the
// rename is finished.
Beklenen<AcilanDepo> DepoyuAc(const std::string& veri, std::chrono::system_clock::time_point simdi);

}  // namespace yorvel::relay
