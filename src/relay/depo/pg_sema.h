// The relay's schema in PostgreSQL: the same numbered forward migrations as the SQLite database,
// each applied once in its own transaction and recorded in `sema_surumleri`. Relays that start
// together on one database take turns (an advisory lock), so each migration runs once.
#pragma once

#include "relay/depo/pg.h"

namespace yorvel::relay {

// Keys of the advisory locks the relays on one database share.
inline constexpr std::int64_t kSemaKilidi = 0x766f7269'00000001;
inline constexpr std::int64_t kDenetimKilidi = 0x766f7269'00000002;

// Applies the migrations newer than the database's latest recorded one; a database recorded at a
// version this program does not know is refused (a newer relay wrote it).
Hata PgSemaGuncelle(pg::Baglanti& db);

// Takes the audit chain's lock until the end of the current transaction: appends from every relay
// on the database follow one another, so the chain stays one chain.
Hata PgDenetimKilidiAl(pg::Baglanti& db);

}  // namespace yorvel::relay
