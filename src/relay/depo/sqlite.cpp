/*
 * Thin wrappers over the SQLite C API. Veritabani owns a connection, Ifade a prepared statement,
 * and Islem a transaction that rolls back unless Onayla commits it. Errors come back as Hata
 * values built from SQLite's messages, and bind failures are stored on the Ifade and reported by
 * its next Adim.
 */
#include "relay/depo/sqlite.h"

#include <sqlite3.h>

namespace yorvel::relay::sqlite {

// SQLite's handle is null only when it could not be allocated, so there is no handle to ask for a
// message.
Hata SqliteHatasi(sqlite3* db, std::string_view islem) {
  return Hata::Yeni("relay: veritabanı: " + std::string(islem) + ": " +
                    (db != nullptr ? sqlite3_errmsg(db) : "bellek yetmedi"));
}

void Veritabani::Kapatici::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Beklenen<Veritabani> Veritabani::Ac(const std::string& yol) {
  sqlite3* ham = nullptr;
  int rc = sqlite3_open_v2(yol.c_str(), &ham, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  // The handle is taken into ownership before rc is checked, because SQLite can hand back a handle
  // even when opening fails, and that handle still has to be closed. NOMUTEX leaves the connection
  // without its own mutex, so one connection must not be used from two threads at once.
  Veritabani db(ham);
  if (rc != SQLITE_OK) return SqliteHatasi(ham, "açılamadı " + yol);
  // Extended result codes give finer-grained error codes from this point on.
  sqlite3_extended_result_codes(ham, 1);
  return db;
}

Hata Veritabani::Calistir(const char* sql) {
  char* mesaj = nullptr;
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &mesaj) != SQLITE_OK) {
    // The message from sqlite3_exec is allocated by SQLite and must be freed with sqlite3_free;
    // when none was given, the connection's last error is used.
    std::string m = mesaj != nullptr ? mesaj : sqlite3_errmsg(db_.get());
    sqlite3_free(mesaj);
    return Hata::Yeni("relay: veritabanı: " + m);
  }
  return {};
}

int Veritabani::Degisen() const { return sqlite3_changes(db_.get()); }

// Only the first statement in sql is prepared; the rest is ignored.
Beklenen<Ifade> Veritabani::Hazirla(std::string_view sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK) {
    return SqliteHatasi(db_.get(), "hazırlanamadı");
  }
  return Ifade(db_.get(), s);
}

// Returns the first column of the first row as text; no rows gives an empty string.
Beklenen<std::string> Veritabani::TekMetin(const char* sql) {
  auto ifade = Hazirla(sql);
  if (!ifade) return ifade.hata();
  auto satir = ifade->Adim();
  if (!satir) return satir.hata();
  return *satir ? ifade->Metin(0) : std::string();
}

void Ifade::Sonlandirici::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

void Ifade::baglamaSonucu(int rc) {
  // Only the first failing bind is kept, so a chain of Bagla calls needs no checks and Adim
  // reports the earliest failure.
  if (rc != SQLITE_OK && baglamaHatasi_ == 0) baglamaHatasi_ = rc;
}

Ifade& Ifade::Bagla(int no, std::int64_t deger) {
  baglamaSonucu(sqlite3_bind_int64(s_.get(), no, deger));
  return *this;
}

Ifade& Ifade::Bagla(int no, std::string_view metin) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before the statement runs.
  baglamaSonucu(sqlite3_bind_text64(s_.get(), no, metin.data(), metin.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Ifade& Ifade::BaglaBaytlar(int no, const Baytlar& baytlar) {
  baglamaSonucu(sqlite3_bind_blob64(s_.get(), no, baytlar.data(), baytlar.size(), SQLITE_TRANSIENT));
  return *this;
}

Ifade& Ifade::BaglaBos(int no) {
  baglamaSonucu(sqlite3_bind_null(s_.get(), no));
  return *this;
}

Beklenen<bool> Ifade::Adim() {
  if (baglamaHatasi_ != 0) {
    return Hata::Yeni(std::string("relay: veritabanı: parametre bağlanamadı: ") + sqlite3_errstr(baglamaHatasi_));
  }
  int rc = sqlite3_step(s_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The statement is reset after the error so that it can be stepped again later.
  Hata h = SqliteHatasi(db_, "yürütülemedi");
  sqlite3_reset(s_.get());
  return h;
}

// Steps until SQLite reports done, discarding any rows, then clears the bindings so the statement
// can be reused. On an error it returns without calling Sifirla.
Hata Ifade::Yurut() {
  for (;;) {
    auto satir = Adim();
    if (!satir) return satir.hata();
    if (!*satir) break;
  }
  Sifirla();
  return {};
}

void Ifade::Sifirla() {
  sqlite3_reset(s_.get());
  sqlite3_clear_bindings(s_.get());
  baglamaHatasi_ = 0;
}

std::int64_t Ifade::Tamsayi(int sutun) const { return sqlite3_column_int64(s_.get(), sutun); }

std::string Ifade::Metin(int sutun) const {
  // The text is fetched before its length, because converting the value can change the byte count.
  const unsigned char* p = sqlite3_column_text(s_.get(), sutun);
  int n = sqlite3_column_bytes(s_.get(), sutun);
  return p != nullptr ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

Baytlar Ifade::BaytlarAl(int sutun) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s_.get(), sutun));
  int n = sqlite3_column_bytes(s_.get(), sutun);
  // An empty blob comes back as a null pointer and gives an empty vector.
  return p != nullptr ? Baytlar(p, p + n) : Baytlar();
}

bool Ifade::BosMu(int sutun) const { return sqlite3_column_type(s_.get(), sutun) == SQLITE_NULL; }

Beklenen<Islem> Islem::Baslat(Veritabani& db) {
  // IMMEDIATE takes the write lock at the start, so a later write inside the transaction cannot
  // fail on a lock another connection took first.
  if (Hata h = db.Calistir("BEGIN IMMEDIATE")) return h;
  return Islem(&db);
}

Islem::~Islem() {
  if (db_ != nullptr) (void)db_->Calistir("ROLLBACK");
}

// After a successful commit db_ is null, so a second Onayla returns an error instead of committing
// again.
Hata Islem::Onayla() {
  if (db_ == nullptr) return Hata::Yeni("relay: veritabanı: işlem zaten bitti");
  Hata h = db_->Calistir("COMMIT");
  if (!h) db_ = nullptr;  // on failure the destructor rolls back
  return h;
}

}  // namespace yorvel::relay::sqlite
