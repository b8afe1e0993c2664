// A small owner of the SQLite C API: a database connection, a prepared statement that only takes
// bound parameters, and a transaction that rolls back unless committed. Every failure is a Hata.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"
#include "temel/hata.h"

struct sqlite3;
struct sqlite3_stmt;

namespace yorvel::relay::sqlite {

class Ifade;

class Veritabani {
 public:
  // Opens (creating when missing) the file at `yol`; ":memory:" gives a private in-memory database.
  static Beklenen<Veritabani> Ac(const std::string& yol);
  Veritabani(Veritabani&&) noexcept = default;
  Veritabani& operator=(Veritabani&&) noexcept = default;

  // Runs fixed SQL text of the program's own (schema, pragmas); never text built from input.
  Hata Calistir(const char* sql);
  Beklenen<Ifade> Hazirla(std::string_view sql);
  // The first column of the first row of a fixed query, as text ("" when there is no row).
  Beklenen<std::string> TekMetin(const char* sql);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int Degisen() const;
  sqlite3* Ham() const { return db_.get(); }

 private:
  struct Kapatici {
    void operator()(sqlite3* db) const;
  };
  explicit Veritabani(sqlite3* db) : db_(db) {}
  std::unique_ptr<sqlite3, Kapatici> db_;
};

// A prepared statement. Parameters are numbered from 1; columns from 0.
class Ifade {
 public:
  Ifade(Ifade&&) noexcept = default;
  Ifade& operator=(Ifade&&) noexcept = default;

  Ifade& Bagla(int no, std::int64_t deger);
  Ifade& Bagla(int no, std::string_view metin);
  Ifade& BaglaBaytlar(int no, const Baytlar& baytlar);
  Ifade& BaglaBos(int no);
  // One step: true with a row to read, false when done. A bind that failed is reported here.
  Beklenen<bool> Adim();
  // Steps to the end of a statement that returns no rows, then makes it ready to run again.
  Hata Yurut();
  // Makes it ready to run again with new parameters.
  void Sifirla();

  std::int64_t Tamsayi(int sutun) const;
  std::string Metin(int sutun) const;
  Baytlar BaytlarAl(int sutun) const;
  bool BosMu(int sutun) const;

 private:
  friend class Veritabani;
  struct Sonlandirici {
    void operator()(sqlite3_stmt* s) const;
  };
  Ifade(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
  void baglamaSonucu(int rc);
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Sonlandirici> s_;
  int baglamaHatasi_ = 0;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless Onayla committed it.
class Islem {
 public:
  static Beklenen<Islem> Baslat(Veritabani& db);
  Islem(Islem&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
  Islem& operator=(Islem&&) = delete;
  ~Islem();
  Hata Onayla();

 private:
  explicit Islem(Veritabani* db) : db_(db) {}
  Veritabani* db_;
};

// The connection's error text with `islem` before it.
Hata SqliteHatasi(sqlite3* db, std::string_view islem);

}  // namespace yorvel::relay::sqlite
