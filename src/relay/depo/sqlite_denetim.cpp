/*
 * Stores and reads audit records in the denetim_kayitlari table through the small SQLite wrapper.
 * SqliteDenetimDeposu inserts one record per call and reads rows back (the last one, all in order,
 * or filtered), turning each row into a record with satirOku and handing it to the caller's
 * handler. SqliteDenetimOkuyucuAc opens a separate connection and ties its lifetime to the
 * returned store. SqliteDenetimYazicisi owns a SqliteDepo connection and appends each note inside
 * its own transaction, chaining it to the last record through denetim::Zincirle.
 */
#include "relay/depo/sqlite_denetim.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "relay/depo/metinler.h"
#include "relay/denetim/gunluk.h"
#include "relay/depo/sqlite_depo.h"

namespace yorvel::relay {
namespace {

using denetim::DenetimAni;
using denetim::DenetimKaydi;

// satirOku reads these columns by position 0 to 9, so the two must change together; the trailing
// space lets callers append WHERE or ORDER BY directly.
constexpr const char* kSutunlar =
    "SELECT sira, zaman, operator, adres, eylem, konu, cihaz, ayrintilar, onceki, ozet FROM denetim_kayitlari ";

Baytlar ozetBaytlari(const denetim::Ozet& o) { return Baytlar(o.begin(), o.end()); }

// Column order follows kSutunlar: sequence number and stored time as integers, six texts, then the
// previous and own digests as blobs.
DenetimKaydi satirOku(const sqlite::Ifade& s) {
  return denetimKaydi({s.Tamsayi(0), s.Tamsayi(1), s.Metin(2), s.Metin(3), s.Metin(4), s.Metin(5), s.Metin(6),
                       s.Metin(7), s.BaytlarAl(8), s.BaytlarAl(9)});
}

// Steps until the statement is done; the first step error or the first non-empty Hata from the
// handler stops the loop and is returned. No rows means the handler is never called and the result
// is empty.
Hata satirlar(sqlite::Ifade& s, const denetim::KayitIsleyici& isleyici) {
  for (;;) {
    auto satir = s.Adim();
    if (!satir) return satir.hata();
    if (!*satir) return {};
    if (Hata h = isleyici(satirOku(s))) return h;
  }
}

}  // namespace

// A bind that fails is not checked here; it surfaces from Yurut at the end. A record whose sira is
// already taken is refused by the primary key and returned as an error.
Hata SqliteDenetimDeposu::Ekle(const DenetimKaydi& k) {
  auto s = db_.Hazirla(
      "INSERT INTO denetim_kayitlari (sira, zaman, operator, adres, eylem, konu, cihaz, ayrintilar, onceki, ozet) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  if (!s) return s.hata();
  s->Bagla(1, static_cast<std::int64_t>(k.sira))
      .Bagla(2, static_cast<std::int64_t>(k.zaman.time_since_epoch().count()))
      .Bagla(3, k.operatorAdi)
      .Bagla(4, k.adres)
      .Bagla(5, k.eylem)
      .Bagla(6, k.konu)
      .Bagla(7, k.cihaz)
      .Bagla(8, ayrintiMetni(k.ayrintilar))
      .BaglaBaytlar(9, ozetBaytlari(k.onceki))
      .BaglaBaytlar(10, ozetBaytlari(k.ozet));
  return s->Yurut();
}

// Reads the row with the highest sira; an empty table gives an empty optional rather than an
// error.
Beklenen<std::optional<DenetimKaydi>> SqliteDenetimDeposu::Son() const {
  auto s = db_.Hazirla(std::string(kSutunlar) + "ORDER BY sira DESC LIMIT 1");
  if (!s) return s.hata();
  auto satir = s->Adim();
  if (!satir) return satir.hata();
  if (!*satir) return std::optional<DenetimKaydi>();
  return std::optional<DenetimKaydi>(satirOku(*s));
}

Hata SqliteDenetimDeposu::Oku(const denetim::KayitIsleyici& isleyici) const {
  auto s = db_.Hazirla(std::string(kSutunlar) + "ORDER BY sira");
  if (!s) return s.hata();
  return satirlar(*s, isleyici);
}

Hata SqliteDenetimDeposu::Suz(const denetim::DenetimSuzgeci& suzgec, const denetim::KayitIsleyici& isleyici) const {
  // Empty filter fields match everything; the bounds are microseconds, as stored.
  auto s = db_.Hazirla(std::string(kSutunlar) +
                       "WHERE (?1 = '' OR cihaz = ?1) AND (?2 = '' OR operator = ?2) "
                       "AND (?3 IS NULL OR zaman >= ?3) AND (?4 IS NULL OR zaman < ?4) AND sira >= ?5 ORDER BY sira");
  if (!s) return s.hata();
  // Empty cihaz or operator strings match every row through the "?1 = ''" test; absent time bounds
  // are bound as NULL so the IS NULL test passes.
  s->Bagla(1, suzgec.cihaz).Bagla(2, suzgec.operatorAdi);
  auto sinir = [&](int no, const std::optional<DenetimAni>& an) {
    if (an) {
      s->Bagla(no, static_cast<std::int64_t>(an->time_since_epoch().count()));
    } else {
      s->BaglaBos(no);
    }
  };
  sinir(3, suzgec.sonra);
  sinir(4, suzgec.once);
  // ilkSira is unsigned; without the clamp a value such as UINT64_MAX would cast to -1 and match
  // every row, while clamped it becomes INT64_MAX and matches only that number or none.
  constexpr auto kEnBuyuk = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  s->Bagla(5, static_cast<std::int64_t>(std::min(suzgec.ilkSira, kEnBuyuk)));
  return satirlar(*s, isleyici);
}

// db is declared before depo, so the connection is moved in before the store takes its reference.
// The returned pointer aliases depo but owns the whole Okuyucu, keeping the connection open while
// any copy lives.
Beklenen<std::shared_ptr<const denetim::DenetimDeposu>> SqliteDenetimOkuyucuAc(const std::string& yol) {
  struct Okuyucu {
    explicit Okuyucu(sqlite::Veritabani v) : db(std::move(v)), depo(db) {}
    sqlite::Veritabani db;
    SqliteDenetimDeposu depo;
  };
  auto db = sqlite::Veritabani::Ac(yol);
  if (!db) return db.hata();
  // Reads wait up to 5000 ms for a writer's lock instead of failing at once.
  if (Hata h = db->Calistir("PRAGMA busy_timeout = 5000")) return h;
  auto o = std::make_shared<Okuyucu>(std::move(*db));
  return std::shared_ptr<const denetim::DenetimDeposu>(o, &o->depo);
}

// SqliteDepo::Ac prepares the file, switches to WAL and migrates the schema, so the writer gets
// the same setup as the main store.
Beklenen<std::unique_ptr<SqliteDenetimYazicisi>> SqliteDenetimYazicisi::Ac(const std::string& yol, SaatPtr saat) {
  auto db = SqliteDepo::Ac(yol);
  if (!db) return db.hata();
  // Notes come from the core's queue, which a crash loses anyway; a sync of the disk per note would
  // hold the database's one write lock for as long and make the core's device writes wait on it.
  if (Hata h = (*db)->CommitleriBekletme()) return h;
  return std::unique_ptr<SqliteDenetimYazicisi>(new SqliteDenetimYazicisi(std::move(*db), std::move(saat)));
}

// db_ is declared before depo_, so the connection exists when depo_ binds its reference to it.
SqliteDenetimYazicisi::SqliteDenetimYazicisi(std::unique_ptr<SqliteDepo> db, SaatPtr saat)
    : db_(std::move(db)), depo_(db_->Veritabani()), saat_(std::move(saat)) {}

SqliteDenetimYazicisi::~SqliteDenetimYazicisi() = default;

// The transaction is begun before Zincirle reads the last record, so no other writer can append
// between reading the tail and inserting the next link. Any early return leaves islem to roll
// back. The wall time is floored to microseconds, the unit stored in zaman.
Hata SqliteDenetimYazicisi::Yaz(const DenetimNotu& n) {
  auto islem = sqlite::Islem::Baslat(db_->Veritabani());
  if (!islem) return islem.hata();
  const denetim::DenetimOlayi olay{n.operatorAdi, n.adres, n.eylem, n.konu, n.cihaz, n.ayrintilar};
  auto kayit = denetim::Zincirle(depo_, olay, std::chrono::floor<std::chrono::microseconds>(saat_->DuvarSimdi()));
  if (!kayit) return kayit.hata();
  return islem->Onayla();
}

}  // namespace yorvel::relay
