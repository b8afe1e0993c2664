/*
 * Opens the relay's stores on SQLite or PostgreSQL for tests that must behave alike on both, and
 * gives those tests raw SQL access. Ac sets the shared fake clock, then kur opens three
 * connections to one database. One serves device state, one is shared by the operator and audit
 * stores, and one serves history. HesapSahibi, kept in DepoArkasi::sahip, holds the shared
 * connection's store alongside the two stores built on it. Sayi and Calistir open a fresh
 * connection on each call.
 */
#include "relay/depo/depo_arkasi.h"

#include "relay/depo/pg_denetim.h"
#include "relay/depo/pg_gecmis.h"
#include "relay/depo/pg_hesap.h"
#include "relay/depo/sqlite_denetim.h"
#include "relay/depo/sqlite_gecmis.h"
#include "relay/depo/sqlite_hesap.h"

namespace yorvel::relay::test {
namespace {

// Owns the store whose connection the operator and audit stores are built on, together with those
// two stores.
template <typename Depo, typename Baglanti, typename Operatorler, typename Denetim>
struct HesapSahibi {
  // The operator store gets a secret source that returns the same fixed key of kGizliAnahtarBoyu
  // bytes on every call.
  HesapSahibi(std::unique_ptr<Depo> d, Baglanti& b, SaatPtr saat)
      : depo(std::move(d)),
        operatorler(std::make_shared<Operatorler>(
            b, [] { return Beklenen<Baytlar>(Baytlar(kGizliAnahtarBoyu, 7)); }, std::move(saat))),
        denetim(std::make_shared<Denetim>(b)) {}
  std::unique_ptr<Depo> depo;
  std::shared_ptr<Operatorler> operatorler;
  std::shared_ptr<Denetim> denetim;
};

// Fills `o` from one database's stores: `d` for the devices, `h` for operators and the audit log.
template <typename Operatorler, typename Denetim, typename Depo, typename Baglanti, typename Gecmis>
void kur(DepoArkasi& o, Beklenen<std::unique_ptr<Depo>> d, Beklenen<std::unique_ptr<Depo>> h,
         Beklenen<std::unique_ptr<Gecmis>> g, Baglanti& (Depo::*baglanti)()) {
  // If any store failed to open, the expectations fail and o gets no stores at all.
  EXPECT_TAMAM(d);
  EXPECT_TAMAM(h);
  EXPECT_TAMAM(g);
  if (!d || !h || !g) return;
  std::shared_ptr<Depo> depo = std::move(*d);
  o.durum = depo;
  o.beyan = [depo](const std::string& p) { return depo->Beyan(p); };
  // The shared connection is reached through the member pointer: Veritabani for SQLite, Baglanti
  // for PostgreSQL.
  Baglanti& b = ((**h).*baglanti)();
  auto s = std::make_shared<HesapSahibi<Depo, Baglanti, Operatorler, Denetim>>(std::move(*h), b, o.saat);
  o.ops = s->operatorler;
  o.denetim = s->denetim;
  o.sahip = s;
  // One history object serves as writer, reader and source of old results, so all three use one
  // connection.
  std::shared_ptr<Gecmis> gecmis = std::move(*g);
  o.gecmis = gecmis;
  o.okuyucu = gecmis;
  o.eskiler = gecmis;
}

// The first column of the first row of `sql` on a connection of its own.
template <typename Baglanti, typename Sorgu>
std::int64_t sayi(Beklenen<Baglanti> db, Sorgu sorgu) {
  EXPECT_TAMAM(db);
  if (!db) return -1;
  Beklenen<std::string> s = sorgu(*db);
  EXPECT_TAMAM(s);
  return s && !s->empty() ? std::stoll(*s) : -1;
}

}  // namespace

// The wall clock is fixed before any store opens. SQLite opens relay.db in the temporary folder
// twice, plus the history with its screenshot folder. PostgreSQL needs the shared server; without
// it Ac returns false and the fixture skips.
bool DepoArkasi::Ac(Arka a) {
  arka = a;
  saat->DuvarAyarla(Saat::DuvarAni(std::chrono::seconds(1'800'000'000)));
  if (a == Arka::sqlite) {
    const std::string yol = dizin.Yol("relay.db");
    kur<SqliteOperatorDeposu, SqliteDenetimDeposu>(*this, SqliteDepo::Ac(yol), SqliteDepo::Ac(yol),
                                                   SqliteGecmis::Ac(yol, dizin.Yol("ekranlar")),
                                                   &SqliteDepo::Veritabani);
    return true;
  }
  PgSunucu* pg = PgSunucu::Ortak();
  if (pg == nullptr) return false;
  adres = pg->YeniVeritabani();
  kur<PgOperatorDeposu, PgDenetimDeposu>(*this, PgDepo::Ac(adres), PgDepo::Ac(adres), PgGecmis::Ac(adres),
                                         &PgDepo::Baglanti);
  return true;
}

// Reads the first column of the first row as text and converts it to a number. A failed open or
// query, or an empty result, gives -1.
std::int64_t DepoArkasi::Sayi(const std::string& sql) {
  if (arka == Arka::sqlite) {
    return sayi(sqlite::Veritabani::Ac(dizin.Yol("relay.db")),
                [&](sqlite::Veritabani& db) { return db.TekMetin(sql.c_str()); });
  }
  return sayi(pg::Baglanti::Ac(adres), [&](pg::Baglanti& db) { return db.TekMetin(sql.c_str()); });
}

// Runs the statements on a fresh connection; if it cannot connect, the open error is returned.
Hata DepoArkasi::Calistir(const std::string& sql) {
  if (arka == Arka::sqlite) {
    auto db = sqlite::Veritabani::Ac(dizin.Yol("relay.db"));
    return db ? db->Calistir(sql.c_str()) : db.hata();
  }
  auto db = pg::Baglanti::Ac(adres);
  return db ? db->Komut(sql.c_str()) : db.hata();
}

}  // namespace yorvel::relay::test
