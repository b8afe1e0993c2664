#include "relay/depo/sqlite_depo.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_linux.h"
#include "platform/hata_linux.h"
#include "relay/cekirdek/json.h"
#include "relay/depo/sema.h"

namespace yorvel::relay {
namespace {

using Zaman = std::chrono::system_clock::time_point;

// Truncates to whole seconds; any sub-second part is lost.
std::int64_t saniye(Zaman t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// A default-constructed time point is written as NULL, and zamanOku maps NULL back to it, so
// "never set" round-trips.
void zamanBagla(sqlite::Ifade& s, int no, Zaman t) {
  if (t == Zaman{}) {
    s.BaglaBos(no);
  } else {
    s.Bagla(no, saniye(t));
  }
}

Zaman zamanOku(const sqlite::Ifade& s, int sutun) {
  return s.BosMu(sutun) ? Zaman{} : Zaman(std::chrono::seconds(s.Tamsayi(sutun)));
}

// Writes the list as a JSON array, for example {"a","b"} becomes ["a","b"]; lengths are passed
// explicitly so strings are not cut at an embedded NUL.
std::string yeteneklerMetni(const std::vector<std::string>& y) {
  rapidjson::StringBuffer tampon;
  rapidjson::Writer<rapidjson::StringBuffer> w(tampon);
  w.StartArray();
  for (const std::string& s : y) w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
  w.EndArray();
  return std::string(tampon.GetString(), tampon.GetSize());
}

// Text that does not parse, or is not an array, gives nullopt; non-string elements are dropped, so
// ["a",1] gives {"a"}.
std::optional<std::vector<std::string>> yeteneklerCoz(const std::string& metin) {
  rapidjson::Document d;
  if (JsonOku(metin, d) || !d.IsArray()) return std::nullopt;
  std::vector<std::string> y;
  for (const auto& v : d.GetArray()) {
    if (v.IsString()) y.emplace_back(v.GetString(), v.GetStringLength());
  }
  return y;
}

}  // namespace

Beklenen<std::unique_ptr<SqliteDepo>> SqliteDepo::Ac(const std::string& yol) {
  // Without O_EXCL an existing file is opened as is; the 0600 mode applies only when open creates
  // it.
  if (yol != ":memory:") {
    // It holds the relay's secret: made private before SQLite opens it (its journal files take
    // the same mode).
    platform::Fd fd(::open(yol.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) return platform::SistemHatasi("relay: veritabanı açılamadı " + yol, errno);
  }
  auto db = sqlite::Veritabani::Ac(yol);
  if (!db) return db.hata();
  // A busy database (a second process, a backup) is waited for briefly instead of failing at once.
  if (Hata h = db->Calistir("PRAGMA busy_timeout = 5000")) return h;
  if (yol != ":memory:") {
    auto kip = db->TekMetin("PRAGMA journal_mode = WAL");
    if (!kip) return kip.hata();
    if (*kip != "wal") return Hata::Yeni("relay: veritabanı WAL kipine geçemedi: " + *kip + " (" + yol + ")");
  }
  // Every answered registration is on disk before the answer goes out.
  if (Hata h = db->Calistir("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON")) return h;
  if (Hata h = SemaGuncelle(*db)) return Hata::Sar("", h, " (" + yol + ")");
  return std::unique_ptr<SqliteDepo>(new SqliteDepo(std::move(*db)));
}

// The value is read as bytes, so a binary secret survives intact. No row gives an empty optional.
// The caller must hold kilit_.
Beklenen<std::optional<std::string>> SqliteDepo::ayarOku(const char* ad) {
  auto s = db_.Hazirla("SELECT deger FROM relay_ayarlari WHERE ad = ?1");
  if (!s) return s.hata();
  s->Bagla(1, std::string_view(ad));
  auto satir = s->Adim();
  if (!satir) return satir.hata();
  if (!*satir) return std::optional<std::string>{};
  Baytlar b = s->BaytlarAl(0);
  return std::optional<std::string>(std::string(b.begin(), b.end()));
}

Beklenen<bool> SqliteDepo::DurumVar() {
  std::lock_guard<std::mutex> k(kilit_);
  auto sir = ayarOku("sir");
  if (!sir) return sir.hata();
  return sir->has_value();
}

Hata SqliteDepo::sirYaz(const Baytlar& sir) {
  auto s = db_.Hazirla("INSERT INTO relay_ayarlari (ad, deger) VALUES ('sir', ?1)");
  if (!s) return s.hata();
  s->BaglaBaytlar(1, sir);
  return s->Yurut();
}

// When yeni is given it is set to true only if no secret existed. A fresh state from YeniDurum has
// only its secret stored here; a stored secret of any length other than 32 is an error.
Beklenen<Durum> SqliteDepo::Yukle(bool* yeni) {
  std::lock_guard<std::mutex> k(kilit_);
  auto sir = ayarOku("sir");
  if (!sir) return sir.hata();
  if (yeni != nullptr) *yeni = !sir->has_value();
  if (!sir->has_value()) {
    auto d = YeniDurum();
    if (!d) return d.hata();
    auto islem = sqlite::Islem::Baslat(db_);
    if (!islem) return islem.hata();
    if (Hata h = sirYaz(d->sir)) return h;
    if (Hata h = islem->Onayla()) return h;
    return d;
  }
  if ((*sir)->size() != 32) return Hata::Yeni("relay: veritabanındaki sır 32 bayt değil");
  Durum d;
  d.sir.assign((*sir)->begin(), (*sir)->end());
  auto s = db_.Hazirla("SELECT pubkey, kod, takma_ad, son_gorulme FROM cihazlar");
  if (!s) return s.hata();
  for (;;) {
    auto satir = s->Adim();
    if (!satir) return satir.hata();
    if (!*satir) break;
    CihazKaydi c{s->Metin(0), s->Metin(1), s->Metin(2), zamanOku(*s, 3)};
    // The key is copied before c is moved, since the order in which emplace's arguments are
    // evaluated would otherwise allow reading a moved-from pubkey.
    std::string pub = c.pubkey;
    d.cihazlar.emplace(std::move(pub), std::move(c));
  }
  return d;
}

// ?4 fills both son_gorulme and ilk_gorulme on insert, but the conflict branch never sets
// ilk_gorulme, so the first registration date is kept.
Hata SqliteDepo::cihazYaz(const CihazKaydi& kayit, const CihazBeyani* beyan) {
  // Without `beyan` (?11 = 0) a new row gets empty words and an existing one keeps its own.
  auto s = db_.Hazirla(
      "INSERT INTO cihazlar (pubkey, kod, takma_ad, son_gorulme, ilk_gorulme, ad, platform, surum, yetenekler, ui, "
      "anahtar_ozeti) VALUES (?1, ?2, ?3, ?4, ?4, coalesce(?5, ''), coalesce(?6, ''), coalesce(?7, ''), ?8, "
      "coalesce(?9, 0), coalesce(?10, '')) "
      "ON CONFLICT (pubkey) DO UPDATE SET kod = excluded.kod, takma_ad = excluded.takma_ad, "
      "son_gorulme = excluded.son_gorulme, ad = iif(?11, excluded.ad, ad), "
      "platform = iif(?11, excluded.platform, platform), surum = iif(?11, excluded.surum, surum), "
      "yetenekler = iif(?11, excluded.yetenekler, yetenekler), ui = iif(?11, excluded.ui, ui), "
      "anahtar_ozeti = iif(?11, excluded.anahtar_ozeti, anahtar_ozeti)");
  if (!s) return s.hata();
  s->Bagla(1, kayit.pubkey).Bagla(2, kayit.kod).Bagla(3, kayit.takmaAd);
  zamanBagla(*s, 4, kayit.sonGorulme);
  // ?11 as 0 or 1 picks the branch of every iif in the UPDATE.
  s->Bagla(11, std::int64_t{beyan != nullptr ? 1 : 0});
  if (beyan != nullptr) {
    s->Bagla(5, beyan->ad).Bagla(6, beyan->platform).Bagla(7, beyan->surum);
    // A declaration without a capability list leaves ?8 unbound, so yetenekler is stored as NULL
    // and Beyan reports it as absent.
    if (beyan->yetenekler) s->Bagla(8, yeteneklerMetni(*beyan->yetenekler));
    s->Bagla(9, std::int64_t{beyan->ui ? 1 : 0}).Bagla(10, beyan->anahtarOzeti);
  }
  return s->Yurut();  // parameters not bound are NULL
}

Hata SqliteDepo::CihazYaz(const CihazKaydi& kayit, const CihazBeyani* beyan) {
  std::lock_guard<std::mutex> k(kilit_);
  auto islem = sqlite::Islem::Baslat(db_);
  if (!islem) return islem.hata();
  if (Hata h = cihazYaz(kayit, beyan)) return h;
  return islem->Onayla();
}

// Deleting an unknown key changes no row and is not treated as an error.
Hata SqliteDepo::CihazSil(const std::string& pubkey) {
  std::lock_guard<std::mutex> k(kilit_);
  auto s = db_.Hazirla("DELETE FROM cihazlar WHERE pubkey = ?1");
  if (!s) return s.hata();
  s->Bagla(1, pubkey);
  return s->Yurut();  // one statement: its own transaction
}

// The secret check runs inside the transaction, so the check and all writes are atomic; any error
// return rolls back through Islem's destructor. Devices are written without a declaration and get
// empty words.
Hata SqliteDepo::Aktar(const Durum& durum, const std::string& kaynakIzi) {
  std::lock_guard<std::mutex> k(kilit_);
  auto islem = sqlite::Islem::Baslat(db_);
  if (!islem) return islem.hata();
  auto sir = ayarOku("sir");
  if (!sir) return sir.hata();
  if (sir->has_value()) return Hata::Yeni("relay: veritabanında zaten bir durum var, aktarılmadı");
  if (Hata h = sirYaz(durum.sir)) return h;
  for (const auto& [_, c] : durum.cihazlar) {
    if (Hata h = cihazYaz(c, nullptr)) return Hata::Sar("relay: cihaz aktarılamadı: ", h);
  }
  // A second Aktar never reaches this insert, because the secret written above makes the check
  // refuse.
  auto iz = db_.Hazirla("INSERT INTO relay_ayarlari (ad, deger) VALUES ('durum_json_izi', ?1)");
  if (!iz) return iz.hata();
  iz->BaglaBaytlar(1, Baytlar(kaynakIzi.begin(), kaynakIzi.end()));
  if (Hata h = iz->Yurut()) return h;
  return islem->Onayla();
}

Beklenen<std::optional<std::string>> SqliteDepo::AktarilanIz() {
  std::lock_guard<std::mutex> k(kilit_);
  return ayarOku("durum_json_izi");
}

Beklenen<std::optional<CihazBeyani>> SqliteDepo::Beyan(const std::string& pubkey) {
  std::lock_guard<std::mutex> k(kilit_);
  auto s = db_.Hazirla("SELECT ad, platform, surum, yetenekler, ui, anahtar_ozeti FROM cihazlar WHERE pubkey = ?1");
  if (!s) return s.hata();
  s->Bagla(1, pubkey);
  auto satir = s->Adim();
  if (!satir) return satir.hata();
  if (!*satir) return std::optional<CihazBeyani>{};
  CihazBeyani b;
  b.ad = s->Metin(0);
  b.platform = s->Metin(1);
  b.surum = s->Metin(2);
  // A NULL column leaves yetenekler empty; text that does not parse also gives an empty optional.
  if (!s->BosMu(3)) b.yetenekler = yeteneklerCoz(s->Metin(3));
  b.ui = s->Tamsayi(4) != 0;
  b.anahtarOzeti = s->Metin(5);
  return std::optional<CihazBeyani>(std::move(b));
}

// An unknown key is an error rather than an empty result; a NULL ilk_gorulme reads back as the
// default time point.
Beklenen<std::chrono::system_clock::time_point> SqliteDepo::IlkGorulme(const std::string& pubkey) {
  std::lock_guard<std::mutex> k(kilit_);
  auto s = db_.Hazirla("SELECT ilk_gorulme FROM cihazlar WHERE pubkey = ?1");
  if (!s) return s.hata();
  s->Bagla(1, pubkey);
  auto satir = s->Adim();
  if (!satir) return satir.hata();
  if (!*satir) return Hata::Yeni("relay: cihaz yok");
  return zamanOku(*s, 0);
}

}  // namespace yorvel::relay
