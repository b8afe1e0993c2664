/*
 * Keeps relay state in PostgreSQL: the shared secret, device rows and node rows. Each method that
 * uses the connection holds kilit_, so threads share the one libpq connection a call at a time. Ac
 * connects and migrates before handing out the store; Yukle creates or adopts the secret and reads
 * every device in one snapshot; the other methods are single statements, each its own transaction.
 * Times are stored as whole seconds since the epoch, and a default time_point stands for NULL both
 * when written and when read.
 */
#include "relay/depo/pg_depo.h"

#include "relay/depo/metinler.h"
#include "relay/depo/pg_sema.h"

namespace yorvel::relay {
namespace {

using Zaman = std::chrono::system_clock::time_point;

std::int64_t saniye(Zaman t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// A row of "SELECT pubkey, kod, takma_ad, son_gorulme FROM cihazlar".
CihazKaydi cihazSatiri(const pg::Sonuc& s, int i) {
  // A NULL last-seen column reads back as the default time_point, the same value CihazYaz writes
  // as NULL, so "never seen" round-trips.
  Zaman son = s.BosMu(i, 3) ? Zaman{} : Zaman(std::chrono::seconds(s.Tamsayi(i, 3)));
  return CihazKaydi{s.Metin(i, 0), s.Metin(i, 1), s.Metin(i, 2), son};
}

}  // namespace

Hata DugumAdiGecerli(std::string_view ad) {
  // An empty name, or one longer than kEnUzunDugumAdi, fails before the character loop looks at
  // it.
  bool gecerli = !ad.empty() && ad.size() <= kEnUzunDugumAdi && ad.front() != '-' && ad.back() != '-';
  for (char c : ad) {
    // Only lowercase ASCII letters, digits and '-' pass: "node-1" is accepted, "Node" fails on
    // 'N', and "-a" fails on its first character.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) gecerli = false;
  }
  if (!gecerli) {
    return Hata::Yeni("düğüm adı 1-32 karakterlik a-z, 0-9 ve '-' olmalı (başta ve sonda '-' olmadan)");
  }
  return {};
}

Beklenen<std::unique_ptr<PgDepo>> PgDepo::Ac(const std::string& adres) {
  auto db = pg::Baglanti::Ac(adres);
  if (!db) return db.hata();
  // The migration error is wrapped with the address summary, which carries host, port and database
  // but never a password.
  if (Hata h = PgSemaGuncelle(*db)) return Hata::Sar("", h, " (" + pg::AdresOzeti(adres) + ")");
  return std::unique_ptr<PgDepo>(new PgDepo(std::move(*db)));
}

Beklenen<Durum> PgDepo::Yukle(bool* yeni) {
  std::lock_guard<std::mutex> k(kilit_);
  // Nodes that start together on an empty database each offer a secret; the first one kept wins
  // and every node reads that one.
  auto aday = YeniDurum();
  // Every call makes a fresh candidate secret, even when the database already holds one and it
  // will be thrown away.
  if (!aday) return aday.hata();
  auto eklenen = db_.Calistir("INSERT INTO relay_ayarlari (ad, deger) VALUES ('sir', $1) ON CONFLICT (ad) DO NOTHING",
                              pg::Parametreler().Bayt(aday->sir));
  if (!eklenen) return eklenen.hata();
  // Degisen is 1 only when this call's candidate was the row kept, so *yeni tells whether this
  // node created the secret.
  if (yeni != nullptr) *yeni = eklenen->Degisen() > 0;
  auto islem = pg::Islem::Baslat(db_);  // the secret and the devices as of one moment
  if (!islem) return islem.hata();
  auto sir = db_.Calistir("SELECT deger FROM relay_ayarlari WHERE ad = 'sir'");
  if (!sir) return sir.hata();
  // Exactly one row is expected, since ad is the conflict key of the insert above.
  if (sir->Satirlar() != 1) return Hata::Yeni("relay: veritabanında sır yok");
  Durum d;
  d.sir = sir->BaytlarAl(0, 0);
  // A secret of any length other than 32 bytes is refused rather than used.
  if (d.sir.size() != 32) return Hata::Yeni("relay: veritabanındaki sır 32 bayt değil");
  auto s = db_.Calistir("SELECT pubkey, kod, takma_ad, son_gorulme FROM cihazlar");
  if (!s) return s.hata();
  for (int i = 0; i < s->Satirlar(); ++i) {
    CihazKaydi c = cihazSatiri(*s, i);
    // The key is copied before c is moved into the map, so the map key never comes from a
    // moved-from record.
    std::string pub = c.pubkey;
    d.cihazlar.emplace(std::move(pub), std::move(c));
  }
  if (Hata h = islem->Onayla()) return h;
  return d;
}

Hata PgDepo::CihazYaz(const CihazKaydi& kayit, const CihazBeyani* beyan) {
  // Binding order: $1-$3 key, code and alias; $4 last-seen seconds or NULL; $5 the flag "1"/"0"
  // cast to boolean; $6-$11 the declaration fields or their placeholders.
  pg::Parametreler p;
  p.Metin(kayit.pubkey).Metin(kayit.kod).Metin(kayit.takmaAd);
  // A default time_point means the device was never seen and is bound as NULL.
  if (kayit.sonGorulme == Zaman{}) {
    p.Bos();
  } else {
    p.Tamsayi(saniye(kayit.sonGorulme));
  }
  p.Metin(beyan != nullptr ? "1" : "0");
  if (beyan != nullptr) {
    p.Metin(beyan->ad).Metin(beyan->platform).Metin(beyan->surum);
    // Absent capabilities are bound as NULL rather than empty text, so Beyan can tell the two
    // apart.
    p.MetinYaDaBos(beyan->yetenekler ? std::optional(yeteneklerMetni(*beyan->yetenekler)) : std::nullopt);
    p.Tamsayi(beyan->ui ? 1 : 0).Metin(beyan->anahtarOzeti);
  } else {
    // The placeholders match $6-$11 one for one; with $5 false they reach only a newly inserted
    // row.
    p.Metin("").Metin("").Metin("").Bos().Tamsayi(0).Metin("");
  }
  // Without `beyan` ($5 false) a new row gets empty words and an existing one keeps its own. One
  // statement: its own transaction.
  std::lock_guard<std::mutex> k(kilit_);
  // $4 fills both son_gorulme and ilk_gorulme on insert, but the update leaves ilk_gorulme alone,
  // so first-seen keeps the insert's time.
  auto s = db_.Calistir(
      "INSERT INTO cihazlar (pubkey, kod, takma_ad, son_gorulme, ilk_gorulme, ad, platform, surum, yetenekler, ui, "
      "anahtar_ozeti) VALUES ($1, $2, $3, $4, $4, $6, $7, $8, $9, $10, $11) "
      "ON CONFLICT (pubkey) DO UPDATE SET kod = excluded.kod, takma_ad = excluded.takma_ad, "
      "son_gorulme = excluded.son_gorulme, "
      "ad = CASE WHEN $5::boolean THEN excluded.ad ELSE cihazlar.ad END, "
      "platform = CASE WHEN $5::boolean THEN excluded.platform ELSE cihazlar.platform END, "
      "surum = CASE WHEN $5::boolean THEN excluded.surum ELSE cihazlar.surum END, "
      "yetenekler = CASE WHEN $5::boolean THEN excluded.yetenekler ELSE cihazlar.yetenekler END, "
      "ui = CASE WHEN $5::boolean THEN excluded.ui ELSE cihazlar.ui END, "
      "anahtar_ozeti = CASE WHEN $5::boolean THEN excluded.anahtar_ozeti ELSE cihazlar.anahtar_ozeti END",
      p);
  // A unique-constraint failure on code or alias comes back as Calistir's error.
  return s ? Hata() : s.hata();
}

Hata PgDepo::CihazSil(const std::string& pubkey) {
  std::lock_guard<std::mutex> k(kilit_);
  // Deleting an unknown key is not an error: the number of rows changed is not checked.
  auto s = db_.Calistir("DELETE FROM cihazlar WHERE pubkey = $1", pg::Parametreler().Metin(pubkey));
  return s ? Hata() : s.hata();
}

Beklenen<std::optional<CihazKaydi>> PgDepo::CihazOku(const std::string& pubkey) {
  std::lock_guard<std::mutex> k(kilit_);
  auto s = db_.Calistir("SELECT pubkey, kod, takma_ad, son_gorulme FROM cihazlar WHERE pubkey = $1",
                        pg::Parametreler().Metin(pubkey));
  if (!s) return s.hata();
  if (s->Satirlar() == 0) return std::optional<CihazKaydi>();
  return std::optional<CihazKaydi>(cihazSatiri(*s, 0));
}

Hata PgDepo::Yokla() {
  std::lock_guard<std::mutex> k(kilit_);
  // TekMetin on "SELECT 1" sends a query to the server, so a connection that is lost or unanswered
  // fails here.
  auto s = db_.TekMetin("SELECT 1");
  return s ? Hata() : s.hata();
}

Hata PgDepo::DugumKaydet(std::string_view ad, Zaman simdi) {
  // The name is checked before the lock, so an invalid name never reaches the database.
  if (Hata h = DugumAdiGecerli(ad)) return h;
  std::lock_guard<std::mutex> k(kilit_);
  // A node that restarts overwrites both its start time and last-seen with `simdi`.
  auto s = db_.Calistir(
      "INSERT INTO dugumler (ad, basladi, son_gorulme) VALUES ($1, $2, $2) "
      "ON CONFLICT (ad) DO UPDATE SET basladi = excluded.basladi, son_gorulme = excluded.son_gorulme",
      pg::Parametreler().Metin(ad).Tamsayi(saniye(simdi)));
  return s ? Hata() : s.hata();
}

Beklenen<std::optional<CihazBeyani>> PgDepo::Beyan(const std::string& pubkey) {
  std::lock_guard<std::mutex> k(kilit_);
  auto s = db_.Calistir("SELECT ad, platform, surum, yetenekler, ui, anahtar_ozeti FROM cihazlar WHERE pubkey = $1",
                        pg::Parametreler().Metin(pubkey));
  if (!s) return s.hata();
  if (s->Satirlar() == 0) return std::optional<CihazBeyani>{};
  CihazBeyani b;
  b.ad = s->Metin(0, 0);
  b.platform = s->Metin(0, 1);
  b.surum = s->Metin(0, 2);
  // A NULL capabilities column leaves b.yetenekler unset instead of parsing an empty text.
  if (!s->BosMu(0, 3)) b.yetenekler = yeteneklerCoz(s->Metin(0, 3));
  // ui is stored as an integer; any nonzero value reads as true.
  b.ui = s->Tamsayi(0, 4) != 0;
  b.anahtarOzeti = s->Metin(0, 5);
  return std::optional<CihazBeyani>(std::move(b));
}

}  // namespace yorvel::relay
