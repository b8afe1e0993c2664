/*
 * Holds the relay's SQLite migrations and applies them. SemaGuncelle creates sema_surumleri if
 * needed, reads the highest recorded version and refuses an unknown one. It then applies each
 * newer Gocme inside a sqlite::Islem and records its number in the same transaction. The tables
 * are STRICT, so SQLite rejects any value whose type does not match its column.
 */
#include "relay/depo/sema.h"

#include <string>

namespace yorvel::relay {
namespace {

// Times are whole seconds since 1970 (UTC) unless the column says otherwise; texts are UTF-8.
constexpr Gocme kGocmeler[] = {
    {1, R"sql(
CREATE TABLE relay_ayarlari (
  ad TEXT PRIMARY KEY,
  deger BLOB NOT NULL
) STRICT;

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
  ilk_gorulme INTEGER,
  son_gorulme INTEGER
) STRICT;
CREATE UNIQUE INDEX cihazlar_takma_ad ON cihazlar(takma_ad) WHERE takma_ad <> '';

CREATE TABLE operatorler (
  id INTEGER PRIMARY KEY,
  ad TEXT NOT NULL UNIQUE,
  gorunen_ad TEXT NOT NULL DEFAULT '',
  rol TEXT NOT NULL CHECK (rol IN ('yonetici', 'teknisyen', 'denetci')),
  parola_ozeti TEXT NOT NULL,
  totp_sirri BLOB,
  totp_son_adim INTEGER,
  olusturuldu INTEGER NOT NULL,
  degisti INTEGER NOT NULL
) STRICT;

CREATE TABLE jetonlar (
  id INTEGER PRIMARY KEY,
  operator_id INTEGER NOT NULL REFERENCES operatorler(id) ON DELETE CASCADE,
  ozet BLOB NOT NULL UNIQUE,
  olusturuldu INTEGER NOT NULL,
  bitis INTEGER,
  ilk_kullanim INTEGER,
  silindi INTEGER
) STRICT;

CREATE TABLE oturumlar (
  id TEXT PRIMARY KEY,
  cihaz_kod TEXT NOT NULL,
  pubkey TEXT,
  operator_id INTEGER REFERENCES operatorler(id) ON DELETE SET NULL,
  istek_metni TEXT NOT NULL,
  komutlar TEXT NOT NULL,
  sure_sn INTEGER NOT NULL,
  karar TEXT,
  karar_nedeni TEXT,
  basladi INTEGER NOT NULL,
  bitti INTEGER,
  bitis_nedeni TEXT
) STRICT;
CREATE INDEX oturumlar_cihaz ON oturumlar(cihaz_kod, basladi);
CREATE INDEX oturumlar_operator ON oturumlar(operator_id, basladi);

CREATE TABLE komutlar (
  id TEXT PRIMARY KEY,
  oturum_id TEXT NOT NULL REFERENCES oturumlar(id) ON DELETE CASCADE,
  ad TEXT NOT NULL,
  parametreler TEXT NOT NULL,
  basladi INTEGER NOT NULL,
  bitti INTEGER,
  ok INTEGER,
  hata_kodu TEXT
) STRICT;
CREATE INDEX komutlar_oturum ON komutlar(oturum_id);

CREATE TABLE sonuclar (
  id INTEGER PRIMARY KEY,
  oturum_id TEXT NOT NULL REFERENCES oturumlar(id) ON DELETE CASCADE,
  komut_id TEXT,
  zaman INTEGER NOT NULL,
  ok INTEGER NOT NULL,
  hata_kodu TEXT,
  kayit TEXT NOT NULL,
  ekran_ozeti TEXT,
  boyut INTEGER NOT NULL
) STRICT;
CREATE INDEX sonuclar_oturum ON sonuclar(oturum_id, zaman);

-- The audit chain: `zaman` in microseconds, digests as 32 bytes, details as a JSON object.
CREATE TABLE denetim_kayitlari (
  sira INTEGER PRIMARY KEY,
  zaman INTEGER NOT NULL,
  operator TEXT NOT NULL,
  adres TEXT NOT NULL,
  eylem TEXT NOT NULL,
  konu TEXT NOT NULL,
  cihaz TEXT NOT NULL,
  ayrintilar TEXT NOT NULL,
  onceki BLOB NOT NULL,
  ozet BLOB NOT NULL
) STRICT;
CREATE INDEX denetim_cihaz ON denetim_kayitlari(cihaz, zaman);
CREATE INDEX denetim_operator ON denetim_kayitlari(operator, zaman);
CREATE TRIGGER denetim_degismez BEFORE UPDATE ON denetim_kayitlari
  BEGIN SELECT RAISE(ABORT, 'denetim kayıtları değiştirilemez'); END;
CREATE TRIGGER denetim_silinmez BEFORE DELETE ON denetim_kayitlari
  BEGIN SELECT RAISE(ABORT, 'denetim kayıtları silinemez'); END;
)sql"},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole program.
std::span<const Gocme> RelayGocmeleri() { return kGocmeler; }

// gocmeler defaults to RelayGocmeleri, but another list can be passed. Each entry is compared with
// the recorded version by its surum, so the list must be in increasing order.
Hata SemaGuncelle(sqlite::Veritabani& db, std::span<const Gocme> gocmeler) {
  if (Hata h = db.Calistir("CREATE TABLE IF NOT EXISTS sema_surumleri ("
                           "surum INTEGER PRIMARY KEY, uygulandi INTEGER NOT NULL) STRICT")) {
    return h;
  }
  auto son = db.TekMetin("SELECT coalesce(max(surum), 0) FROM sema_surumleri");
  if (!son) return son.hata();
  // coalesce makes an empty table read as 0, the version before any migration.
  const int mevcut = std::stoi(*son);
  if (Hata h = SurumTaninir(mevcut, gocmeler)) return h;
  for (const Gocme& g : gocmeler) {
    // Example: recorded version 1 with entries 1 and 2 → only 2 runs.
    if (g.surum <= mevcut) continue;
    // If the script, the insert or COMMIT fails, returning drops islem, whose destructor rolls
    // back. Neither the new tables nor the version row then remain.
    auto islem = sqlite::Islem::Baslat(db);
    if (!islem) return islem.hata();
    // Calistir goes through sqlite3_exec, which runs every statement of the script; a prepared
    // statement would run only the first.
    if (Hata h = db.Calistir(g.sql)) {
      return Hata::Sar("relay: şema sürümü " + std::to_string(g.surum) + " uygulanamadı: ", h);
    }
    // unixepoch() stores the time in whole seconds, matching the rest of the schema.
    auto kayit = db.Hazirla("INSERT INTO sema_surumleri (surum, uygulandi) VALUES (?1, unixepoch())");
    if (!kayit) return kayit.hata();
    kayit->Bagla(1, static_cast<std::int64_t>(g.surum));
    if (Hata h = kayit->Yurut()) return h;
    if (Hata h = islem->Onayla()) return h;
  }
  return {};
}

}  // namespace yorvel::relay
