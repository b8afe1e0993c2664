// The relay database's schema: numbered forward migrations, each applied once in its own
// transaction and recorded in `sema_surumleri`.
#pragma once

#include <span>

#include "relay/depo/gocme.h"
#include "relay/depo/sqlite.h"

namespace yorvel::relay {

// The relay's migrations, in order.
std::span<const Gocme> RelayGocmeleri();

// Applies the migrations newer than the database's latest recorded one. A database recorded at a
// version this program does not know is refused (it was written by a newer relay).
Hata SemaGuncelle(sqlite::Veritabani& db, std::span<const Gocme> gocmeler = RelayGocmeleri());

}  // namespace yorvel::relay
