/*
 * Stores the audit chain in the denetim_kayitlari table and reads it back. PgDenetimDeposu maps
 * each record to one row, writing both digests as bytea and the time as a microsecond count. Suz
 * reads matching rows in pages of kSayfa ordered by sira, resumes after the last number it saw,
 * and hands each row to the caller's handler. PgDenetimliIslem is the write path: inside one
 * transaction it lets the caller fill the event, takes the chain lock, then passes the store,
 * event and time to denetim::Zincirle. PgDenetimYazicisi runs that path for each note on the
 * PgDepo connection it owns.
 */
#include "relay/depo/pg_denetim.h"

#include <algorithm>
#include <limits>

#include "relay/depo/metinler.h"
#include "relay/depo/pg_depo.h"
#include "relay/depo/pg_sema.h"

namespace yorvel::relay {
namespace {

using denetim::DenetimAni;
using denetim::DenetimKaydi;

// Records are read a page at a time, so a long log never sits in memory whole.
constexpr int kSayfa = 1000;

Baytlar ozetBaytlari(const denetim::Ozet& o) { return Baytlar(o.begin(), o.end()); }

// Columns are read by position, so this order must match the SELECT lists in Son and Suz: sira,
// zaman, operator, adres, eylem, konu, cihaz, ayrintilar, onceki, ozet.
DenetimKaydi satirOku(const pg::Sonuc& s, int i) {
  return denetimKaydi({s.Tamsayi(i, 0), s.Tamsayi(i, 1), s.Metin(i, 2), s.Metin(i, 3), s.Metin(i, 4), s.Metin(i, 5),
                       s.Metin(i, 6), s.Metin(i, 7), s.BaytlarAl(i, 8), s.BaytlarAl(i, 9)});
}

}  // namespace

Hata PgDenetimDeposu::Ekle(const DenetimKaydi& k) {
  // The unsigned sequence number and the time's microsecond count are cast to int64 for binding; a
  // sira already in the table fails here rather than forking the chain.
  auto s = db_.Calistir(
      "INSERT INTO denetim_kayitlari (sira, zaman, operator, adres, eylem, konu, cihaz, ayrintilar, onceki, ozet) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
      pg::Parametreler()
          .Tamsayi(static_cast<std::int64_t>(k.sira))
          .Tamsayi(static_cast<std::int64_t>(k.zaman.time_since_epoch().count()))
          .Metin(k.operatorAdi)
          .Metin(k.adres)
          .Metin(k.eylem)
          .Metin(k.konu)
          .Metin(k.cihaz)
          .Metin(ayrintiMetni(k.ayrintilar))
          .Bayt(ozetBaytlari(k.onceki))
          .Bayt(ozetBaytlari(k.ozet)));
  return s ? Hata() : s.hata();
}

// The highest sira is the chain's last record; an empty table gives an empty optional, not an
// error.
Beklenen<std::optional<DenetimKaydi>> PgDenetimDeposu::Son() const {
  auto s = db_.Calistir(
      "SELECT sira, zaman, operator, adres, eylem, konu, cihaz, ayrintilar, onceki, ozet FROM denetim_kayitlari "
      "ORDER BY sira DESC LIMIT 1");
  if (!s) return s.hata();
  if (s->Satirlar() == 0) return std::optional<DenetimKaydi>();
  return std::optional<DenetimKaydi>(satirOku(*s, 0));
}

// Oku is Suz with a default-constructed filter, so the same paging applies to a full read.
Hata PgDenetimDeposu::Oku(const denetim::KayitIsleyici& isleyici) const { return Suz({}, isleyici); }

Hata PgDenetimDeposu::Suz(const denetim::DenetimSuzgeci& suzgec, const denetim::KayitIsleyici& isleyici) const {
  // ilkSira is unsigned; clamping it to INT64_MAX keeps the cast from wrapping to a negative start
  // that every row would pass.
  constexpr auto kEnBuyuk = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::int64_t ilk = static_cast<std::int64_t>(std::min(suzgec.ilkSira, kEnBuyuk));
  // A set bound becomes the text of its epoch count and is cast to bigint in the SQL; an unset one
  // is bound as NULL, which turns its condition off.
  auto sinir = [](const std::optional<DenetimAni>& an) {
    return an ? std::optional(std::to_string(an->time_since_epoch().count())) : std::nullopt;
  };
  for (;;) {
    // Empty filter fields match everything; the bounds are microseconds, as stored.
    auto s = db_.Calistir(
        "SELECT sira, zaman, operator, adres, eylem, konu, cihaz, ayrintilar, onceki, ozet FROM denetim_kayitlari "
        "WHERE ($1 = '' OR cihaz = $1) AND ($2 = '' OR operator = $2) AND ($3::bigint IS NULL OR zaman >= $3) "
        "AND ($4::bigint IS NULL OR zaman < $4) AND sira >= $5 ORDER BY sira LIMIT $6",
        pg::Parametreler()
            .Metin(suzgec.cihaz)
            .Metin(suzgec.operatorAdi)
            .MetinYaDaBos(sinir(suzgec.sonra))
            .MetinYaDaBos(sinir(suzgec.once))
            .Tamsayi(ilk)
            .Tamsayi(kSayfa));
    if (!s) return s.hata();
    for (int i = 0; i < s->Satirlar(); ++i) {
      // The handler's first error stops the read and is returned as is.
      if (Hata h = isleyici(satirOku(*s, i))) return h;
    }
    // A page shorter than kSayfa is the last; a full last page costs one more query that returns
    // no rows.
    if (s->Satirlar() < kSayfa) return {};
    // The next page starts just past this page's last number: a page ending at sira 2500 makes the
    // next query ask for sira >= 2501.
    ilk = s->Tamsayi(s->Satirlar() - 1, 0) + 1;
  }
}

Beklenen<std::shared_ptr<const denetim::DenetimDeposu>> PgDenetimOkuyucuAc(const std::string& adres) {
  // The connection and the store that refers to it live in one allocation; db is declared before
  // depo, so the reference binds to the moved-in connection.
  struct Okuyucu {
    explicit Okuyucu(pg::Baglanti b) : db(std::move(b)), depo(db) {}
    pg::Baglanti db;
    PgDenetimDeposu depo;
  };
  auto db = pg::Baglanti::Ac(adres);
  if (!db) return db.hata();
  auto o = std::make_shared<Okuyucu>(std::move(*db));
  // The aliasing shared_ptr exposes only the store while keeping the whole Okuyucu, and so its
  // connection, alive.
  return std::shared_ptr<const denetim::DenetimDeposu>(o, &o->depo);
}

Hata PgDenetimliIslem(pg::Baglanti& db, denetim::DenetimDeposu& depo, Saat& saat,
                      const std::function<Hata(denetim::DenetimOlayi&)>& yaz) {
  // Any early return below destroys islem, which rolls the transaction back, so a failed event or
  // append leaves no row.
  auto islem = pg::Islem::Baslat(db);
  if (!islem) return islem.hata();
  denetim::DenetimOlayi olay;
  if (Hata h = yaz(olay)) return h;
  // The lock is taken only after the caller's own statements in `yaz`, still inside the same
  // transaction.
  if (Hata h = PgDenetimKilidiAl(db)) return h;
  // The time is read under the lock: the chain's times follow its order.
  auto kayit = denetim::Zincirle(depo, olay, std::chrono::floor<std::chrono::microseconds>(saat.DuvarSimdi()));
  if (!kayit) return kayit.hata();
  // Committing also ends the transaction the chain lock was taken in.
  return islem->Onayla();
}

Beklenen<std::unique_ptr<PgDenetimYazicisi>> PgDenetimYazicisi::Ac(const std::string& adres, SaatPtr saat) {
  // PgDepo::Ac also migrates the schema, so the table exists before the first note is written.
  auto db = PgDepo::Ac(adres);
  if (!db) return db.hata();
  return std::unique_ptr<PgDenetimYazicisi>(new PgDenetimYazicisi(std::move(*db), std::move(saat)));
}

// db_ is declared before depo_, so the connection exists when depo_ binds to it.
PgDenetimYazicisi::PgDenetimYazicisi(std::unique_ptr<PgDepo> db, SaatPtr saat)
    : db_(std::move(db)), depo_(db_->Baglanti()), saat_(std::move(saat)) {}

PgDenetimYazicisi::~PgDenetimYazicisi() = default;

Hata PgDenetimYazicisi::Yaz(const DenetimNotu& n) {
  return PgDenetimliIslem(db_->Baglanti(), depo_, *saat_, [&](denetim::DenetimOlayi& olay) -> Hata {
    // The lambda only copies the note's fields into the event; the chain fields are filled by
    // Zincirle.
    olay = {n.operatorAdi, n.adres, n.eylem, n.konu, n.cihaz, n.ayrintilar};
    return {};
  });
}

}  // namespace yorvel::relay
