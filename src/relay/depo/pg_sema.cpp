/*
 * Brings a PostgreSQL database up to this program's schema and takes the audit chain's lock.
 * PgSemaGuncelle holds a session advisory lock around gocmeleriUygula. That function creates
 * sema_surumleri if needed, reads the highest recorded version, and applies each newer entry of
 * kGocmeler in its own transaction together with its version row. PgDenetimKilidiAl is the
 * transaction-scoped counterpart, used while appending to the audit chain.
 */
#include "relay/depo/pg_sema.h"

#include <string>

#include "relay/depo/gocme.h"

namespace yorvel::relay {
namespace {

// The SQLite schema's tables with PostgreSQL's types; `sira` columns number rows in the order
// they were written, as SQLite's rowid does. Screenshots are rows here (relays do not share a
// data folder), and `dugumler` names the relays that use the database.
constexpr Gocme kGocmeler[] = {
    {1, R"sql(
CREATE TABLE relay_ayarlari (
  ad TEXT PRIMARY KEY,
  deger BYTEA NOT NULL
);

CREATE TABLE cihazlar (
  pubkey TEXT PRIMARY KEY,
  kod TEXT NOT NULL UNIQUE,
  takma_ad TEXT NOT NULL DEFAULT '',
  ad TEXT NOT NULL DEFAULT '',
  platform TEXT NOT NULL DEFAULT '',
  surum TEXT NOT NULL DEFAULT '',
  yetenekler TEXT,
  ui INTEGER NOT NULL DEFAULT 0,
  anahtar_ozeti TEXT NOT NULL DEFAULT '',
  ilk_gorulme BIGINT,
  son_gorulme BIGINT
);
CREATE UNIQUE INDEX cihazlar_takma_ad ON cihazlar(takma_ad) WHERE takma_ad <> '';

CREATE TABLE operatorler (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  ad TEXT NOT NULL UNIQUE,
  gorunen_ad TEXT NOT NULL DEFAULT '',
  rol TEXT NOT NULL CHECK (rol IN ('yonetici', 'teknisyen', 'denetci')),
  parola_ozeti TEXT NOT NULL,
  totp_sirri BYTEA,
  totp_son_adim BIGINT,
  olusturuldu BIGINT NOT NULL,
  degisti BIGINT NOT NULL
);

CREATE TABLE jetonlar (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  operator_id BIGINT NOT NULL REFERENCES operatorler(id) ON DELETE CASCADE,
  ozet BYTEA NOT NULL UNIQUE,
  olusturuldu BIGINT NOT NULL,
  bitis BIGINT,
  ilk_kullanim BIGINT,
  silindi BIGINT
);

CREATE TABLE oturumlar (
  sira BIGINT GENERATED ALWAYS AS IDENTITY UNIQUE,
  id TEXT PRIMARY KEY,
  cihaz_kod TEXT NOT NULL,
  pubkey TEXT,
  operator_id BIGINT REFERENCES operatorler(id) ON DELETE SET NULL,
  istek_metni TEXT NOT NULL,
  komutlar TEXT NOT NULL,
  sure_sn BIGINT NOT NULL,
  karar TEXT,
  karar_nedeni TEXT,
  basladi BIGINT NOT NULL,
  bitti BIGINT,
  bitis_nedeni TEXT
);
CREATE INDEX oturumlar_cihaz ON oturumlar(cihaz_kod, sira);
CREATE INDEX oturumlar_operator ON oturumlar(operator_id, basladi);

CREATE TABLE komutlar (
  sira BIGINT GENERATED ALWAYS AS IDENTITY,
  id TEXT PRIMARY KEY,
  oturum_id TEXT NOT NULL REFERENCES oturumlar(id) ON DELETE CASCADE,
  ad TEXT NOT NULL,
  parametreler TEXT NOT NULL,
  basladi BIGINT NOT NULL,
  bitti BIGINT,
  ok INTEGER,
  hata_kodu TEXT
);
CREATE INDEX komutlar_oturum ON komutlar(oturum_id);

CREATE TABLE sonuclar (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  oturum_id TEXT NOT NULL REFERENCES oturumlar(id) ON DELETE CASCADE,
  komut_id TEXT,
  zaman BIGINT NOT NULL,
  ok INTEGER NOT NULL,
  hata_kodu TEXT,
  kayit TEXT NOT NULL,
  ekran_ozeti TEXT,
  boyut BIGINT NOT NULL
);
CREATE INDEX sonuclar_oturum ON sonuclar(oturum_id, zaman);
CREATE INDEX sonuclar_ekran ON sonuclar(ekran_ozeti) WHERE ekran_ozeti IS NOT NULL;

CREATE TABLE ekranlar (
  ozet TEXT PRIMARY KEY,
  png BYTEA NOT NULL
);

-- The audit chain: `zaman` in microseconds, digests as 32 bytes, details as a JSON object.
CREATE TABLE denetim_kayitlari (
  sira BIGINT PRIMARY KEY,
  zaman BIGINT NOT NULL,
  operator TEXT NOT NULL,
  adres TEXT NOT NULL,
  eylem TEXT NOT NULL,
  konu TEXT NOT NULL,
  cihaz TEXT NOT NULL,
  ayrintilar TEXT NOT NULL,
  onceki BYTEA NOT NULL,
  ozet BYTEA NOT NULL
);
CREATE INDEX denetim_cihaz ON denetim_kayitlari(cihaz, zaman);
CREATE INDEX denetim_operator ON denetim_kayitlari(operator, zaman);
CREATE FUNCTION denetim_degismez() RETURNS trigger LANGUAGE plpgsql AS $$
  BEGIN RAISE EXCEPTION 'denetim kayıtları değiştirilemez ya da silinemez'; END $$;
CREATE TRIGGER denetim_degismez BEFORE UPDATE OR DELETE ON denetim_kayitlari
  FOR EACH ROW EXECUTE FUNCTION denetim_degismez();

CREATE TABLE dugumler (
  ad TEXT PRIMARY KEY,
  basladi BIGINT NOT NULL,
  son_gorulme BIGINT NOT NULL
);
)sql"},
};

// The table is created outside any migration, so that an empty database at version 0 has somewhere
// to record version 1.
Hata gocmeleriUygula(pg::Baglanti& db) {
  if (Hata h = db.Komut("CREATE TABLE IF NOT EXISTS sema_surumleri (surum INTEGER PRIMARY KEY, uygulandi BIGINT NOT NULL)")) {
    return h;
  }
  // coalesce turns an empty table's NULL maximum into 0, so std::stoi always gets a number.
  auto son = db.TekMetin("SELECT coalesce(max(surum), 0) FROM sema_surumleri");
  if (!son) return son.hata();
  const int mevcut = std::stoi(*son);
  // The check runs before any migration, so a database at an unknown version is left as it is.
  if (Hata h = SurumTaninir(mevcut, kGocmeler)) return h;
  for (const Gocme& g : kGocmeler) {
    // Example: mevcut = 0 applies version 1; mevcut = 1 skips every entry and returns no error.
    if (g.surum <= mevcut) continue;
    auto islem = pg::Islem::Baslat(db);
    if (!islem) return islem.hata();
    // One Komut carries the whole multi-statement script; the error names the version that failed.
    if (Hata h = db.Komut(g.sql)) return Hata::Sar("relay: şema sürümü " + std::to_string(g.surum) + " uygulanamadı: ", h);
    // The version row is written inside the same transaction as the script, so the script and its
    // record commit together.
    auto kayit = db.Calistir("INSERT INTO sema_surumleri (surum, uygulandi) VALUES ($1, extract(epoch FROM now())::bigint)",
                             pg::Parametreler().Tamsayi(g.surum));
    if (!kayit) return kayit.hata();
    if (Hata h = islem->Onayla()) return h;
  }
  return {};
}

}  // namespace

// pg_advisory_lock waits until no other session holds kSemaKilidi. Relays that start together
// therefore migrate one after another, and the later ones find the versions already recorded. The
// lock belongs to the session, not to a transaction, which is why it is released explicitly.
Hata PgSemaGuncelle(pg::Baglanti& db) {
  auto kilit = db.Calistir("SELECT pg_advisory_lock($1)", pg::Parametreler().Tamsayi(kSemaKilidi));
  if (!kilit) return kilit.hata();
  Hata h = gocmeleriUygula(db);
  // Unlock is attempted even after a failed migration, so this connection does not keep other
  // relays waiting. A migration error is reported in preference to an unlock error.
  auto birak = db.Calistir("SELECT pg_advisory_unlock($1)", pg::Parametreler().Tamsayi(kSemaKilidi));
  if (h) return h;
  return birak ? Hata() : birak.hata();
}

// pg_advisory_xact_lock has no unlock call; PostgreSQL releases it at commit or rollback, so it
// must be taken inside the transaction that appends.
Hata PgDenetimKilidiAl(pg::Baglanti& db) {
  auto k = db.Calistir("SELECT pg_advisory_xact_lock($1)", pg::Parametreler().Tamsayi(kDenetimKilidi));
  return k ? Hata() : k.hata();
}

}  // namespace yorvel::relay
