/*
 * Records session history (requests, decisions, commands, results and endings) in the oturumlar,
 * komutlar and sonuclar tables, and keeps screenshots as PNG files named by their digest. Each
 * write method takes kilit_ and runs its statements in one transaction, mostly through
 * TekDegisiklik; SonucYaz writes the screenshot file first, then inserts the result row and
 * updates its command row together. EskileriSil deletes old result rows and then removes the
 * screenshot files that no remaining row names. Only an in-memory database has its schema made
 * here; a file database is opened with its schema untouched.
 */
#include "relay/depo/sqlite_gecmis.h"

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <set>
#include <system_error>

#include "protokol/base64.h"
#include "protokol/json_yaz.h"
#include "protokol/kripto.h"
#include "relay/depo/veri_dizini.h"
#include "relay/depo/metinler.h"
#include "relay/depo/sema.h"
#include "temel/metin.h"

namespace yorvel::relay {
namespace {

constexpr const char* kEkranUzantisi = ".png";

std::int64_t Saniye(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// One statement in a transaction of its own; `bosIse` is the error when it changed no row.
template <typename Bagla>
Hata TekDegisiklik(sqlite::Veritabani& db, std::string_view sql, Bagla bagla, const char* bosIse) {
  // The transaction is begun before preparing, so a failure at any step returns early and Islem's
  // destructor rolls back. With bosIse set, a statement that changed no row is turned into an
  // error; with nullptr, zero rows is accepted.
  auto islem = sqlite::Islem::Baslat(db);
  if (!islem) return islem.hata();
  auto s = db.Hazirla(sql);
  if (!s) return s.hata();
  bagla(*s);
  if (Hata h = s->Yurut()) return h;
  if (bosIse != nullptr && sqlite3_changes(db.Ham()) == 0) return Hata::Yeni(std::string("relay: geçmiş: ") + bosIse);
  return islem->Onayla();
}

}  // namespace

Beklenen<std::unique_ptr<SqliteGecmis>> SqliteGecmis::Ac(const std::string& yol, const std::string& ekranDizini) {
  if (Hata h = DizinHazirla(ekranDizini)) return h;
  auto db = sqlite::Veritabani::Ac(yol);
  if (!db) return db.hata();
  // foreign_keys is a per-connection setting in SQLite, so this connection has to turn it on
  // itself.
  if (Hata h = db->Calistir("PRAGMA busy_timeout = 5000; PRAGMA foreign_keys = ON")) return h;
  if (yol == ":memory:") {
    if (Hata h = SemaGuncelle(*db)) return h;
  }
  return std::unique_ptr<SqliteGecmis>(new SqliteGecmis(std::move(*db), ekranDizini));
}

Hata SqliteGecmis::IstekYaz(const GecmisIstek& istek) {
  std::lock_guard<std::mutex> k(kilit_);
  return TekDegisiklik(
      db_,
      "INSERT INTO oturumlar (id, cihaz_kod, pubkey, operator_id, istek_metni, komutlar, sure_sn, basladi) "
      "VALUES (?1, ?2, ?3, (SELECT id FROM operatorler WHERE ad = ?8), ?4, ?5, ?6, ?7)",
      [&](sqlite::Ifade& s) {
        // The operator is looked up by name in a subquery (?8); an unknown name yields NULL for
        // operator_id. An empty pubkey is stored as NULL.
        s.Bagla(1, istek.oturum).Bagla(2, istek.kod).Bagla(4, istek.metin).Bagla(5, komutlarMetni(istek.komutlar));
        if (istek.pubkey.empty()) s.BaglaBos(3); else s.Bagla(3, istek.pubkey);
        s.Bagla(6, istek.sureSn).Bagla(7, Saniye(istek.zaman)).Bagla(8, istek.operatorAdi);
      },
      nullptr);
}

Hata SqliteGecmis::KararYaz(const std::string& oturum, bool onay, const std::string& neden,
                            std::chrono::system_clock::time_point) {
  std::lock_guard<std::mutex> k(kilit_);
  // "karar IS NULL" makes the decision write-once: a second decision, like one for an unknown
  // session, changes no row and returns the error below.
  return TekDegisiklik(
      db_, "UPDATE oturumlar SET karar = ?2, karar_nedeni = ?3 WHERE id = ?1 AND karar IS NULL",
      [&](sqlite::Ifade& s) {
        s.Bagla(1, oturum).Bagla(2, std::string_view(onay ? "kabul" : "ret")).Bagla(3, neden);
      },
      "karar bilinmeyen ya da kararı yazılmış bir oturumun");
}

Hata SqliteGecmis::KomutYaz(const protokol::Komut& komut, std::chrono::system_clock::time_point zaman) {
  std::string parametreler;
  // Parameters are serialized before the lock is taken, so a serialization failure returns without
  // touching the database.
  if (Hata h = protokol::json::HaritaYaz(parametreler, komut.Parametreler)) return h;
  std::lock_guard<std::mutex> k(kilit_);
  return TekDegisiklik(
      db_,
      "INSERT INTO komutlar (id, oturum_id, ad, parametreler, basladi) VALUES (?1, ?2, ?3, ?4, ?5)",
      [&](sqlite::Ifade& s) {
        // The row id comes from komutAnahtari on session and command ids, the same key SonucYaz
        // uses to find the row when the result arrives.
        s.Bagla(1, komutAnahtari(komut.OturumID, komut.KomutID)).Bagla(2, komut.OturumID).Bagla(3, komut.Komut);
        s.Bagla(4, parametreler).Bagla(5, Saniye(zaman));
      },
      nullptr);
}

Beklenen<std::string> SqliteGecmis::ekranYaz(const std::string& veriB64, std::size_t& boyut) {
  // Files are named by digest, so an existing file already holds the same bytes and is not
  // rewritten. If the existence check itself errors, it yields false and the write is tried.
  auto ekran = ekranCoz(veriB64);
  if (!ekran) return ekran.hata();
  std::string yol = YolBirlestir(ekranDizini_, ekran->ozet + kEkranUzantisi);
  std::error_code ec;
  if (!std::filesystem::exists(yol, ec)) {
    if (Hata h = DosyaYazAtomik(yol, ekran->png, 0600)) return h;
  }
  boyut = ekran->png.size();
  return ekran->ozet;
}

Hata SqliteGecmis::SonucYaz(const protokol::Sonuc& sonuc, std::chrono::system_clock::time_point zaman) {
  // The copy drops VeriB64, so the packed text in the kayit column never carries the image bytes.
  protokol::Sonuc kayit = sonuc;
  kayit.VeriB64.clear();
  auto metin = protokol::Paketle(kayit);
  if (!metin) return metin.hata();
  std::lock_guard<std::mutex> k(kilit_);
  // boyut starts as the packed text's length and is replaced by the PNG's size when a screenshot
  // comes with the result.
  std::size_t boyut = metin->size();
  std::optional<std::string> ekran;
  if (!sonuc.VeriB64.empty()) {
    // The file comes first: a row never names a file that is not there. A file whose row was not
    // written is taken away by the next sweep.
    auto ad = ekranYaz(sonuc.VeriB64, boyut);
    if (!ad) return ad.hata();
    ekran = std::move(*ad);
  }
  // The result insert and the command update share one transaction, so either both are stored or
  // neither.
  auto islem = sqlite::Islem::Baslat(db_);
  if (!islem) return islem.hata();
  auto s = db_.Hazirla(
      "INSERT INTO sonuclar (oturum_id, komut_id, zaman, ok, hata_kodu, kayit, ekran_ozeti, boyut) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!s) return s.hata();
  s->Bagla(1, sonuc.OturumID).Bagla(3, Saniye(zaman)).Bagla(4, std::int64_t{sonuc.Ok ? 1 : 0}).Bagla(6, *metin);
  if (sonuc.KomutID.empty()) s->BaglaBos(2); else s->Bagla(2, sonuc.KomutID);
  if (sonuc.Hata.empty()) s->BaglaBos(5); else s->Bagla(5, sonuc.Hata);
  if (ekran) s->Bagla(7, *ekran); else s->BaglaBos(7);
  s->Bagla(8, static_cast<std::int64_t>(boyut));
  if (Hata h = s->Yurut()) return h;
  // A result for a command the relay did not send is kept as it came; no command row changes.
  auto komut = db_.Hazirla("UPDATE komutlar SET bitti = ?2, ok = ?3, hata_kodu = ?4 WHERE id = ?1");
  if (!komut) return komut.hata();
  komut->Bagla(1, komutAnahtari(sonuc.OturumID, sonuc.KomutID)).Bagla(2, Saniye(zaman));
  komut->Bagla(3, std::int64_t{sonuc.Ok ? 1 : 0});
  if (sonuc.Hata.empty()) komut->BaglaBos(4); else komut->Bagla(4, sonuc.Hata);
  if (Hata h = komut->Yurut()) return h;
  return islem->Onayla();
}

Hata SqliteGecmis::BitisYaz(const std::string& oturum, const std::string& neden,
                            std::chrono::system_clock::time_point zaman) {
  std::lock_guard<std::mutex> k(kilit_);
  return TekDegisiklik(
      db_, "UPDATE oturumlar SET bitti = ?2, bitis_nedeni = ?3 WHERE id = ?1 AND bitti IS NULL",
      [&](sqlite::Ifade& s) { s.Bagla(1, oturum).Bagla(2, Saniye(zaman)).Bagla(3, neden); },
      "bitiş bilinmeyen ya da bitmiş bir oturumun");
}

// Rows are deleted and committed in their own scope before the file sweep; the returned count is
// of deleted result rows only, not of files.
Beklenen<std::size_t> SqliteGecmis::EskileriSil(std::chrono::system_clock::time_point sinir) {
  std::lock_guard<std::mutex> k(kilit_);
  std::size_t silinen = 0;
  {
    auto islem = sqlite::Islem::Baslat(db_);
    if (!islem) return islem.hata();
    auto s = db_.Hazirla("DELETE FROM sonuclar WHERE zaman < ?1");
    if (!s) return s.hata();
    s->Bagla(1, Saniye(sinir));
    if (Hata h = s->Yurut()) return h;
    silinen = static_cast<std::size_t>(sqlite3_changes(db_.Ham()));
    if (Hata h = islem->Onayla()) return h;
  }
  std::set<std::string> kalan;
  auto s = db_.Hazirla("SELECT DISTINCT ekran_ozeti FROM sonuclar WHERE ekran_ozeti IS NOT NULL");
  if (!s) return s.hata();
  for (;;) {
    auto satir = s->Adim();
    if (!satir) return satir.hata();
    if (!*satir) break;
    // Names are stored with the extension so they compare directly with file names in the folder.
    kalan.insert(s->Metin(0) + kEkranUzantisi);
  }
  std::error_code ec;
  for (std::filesystem::directory_iterator it(ekranDizini_, ec), son; !ec && it != son; it.increment(ec)) {
    const std::string ad = it->path().filename().string();
    if (ad.find(kEkranUzantisi) == std::string::npos) continue;  // also a write left unfinished
    // Removal errors are ignored, so a file that cannot be removed is simply tried again by the
    // next sweep.
    if (kalan.count(ad) != 0) continue;
    std::error_code silme;
    std::filesystem::remove(it->path(), silme);
  }
  // A directory read error is reported after the row deletion has already been committed.
  if (ec) return Hata::Yeni("relay: geçmiş: " + ekranDizini_ + " okunamadı: " + ec.message());
  return silinen;
}

}  // namespace yorvel::relay
