// A small owner of libpq: a connection that comes back by itself on the next call after it was lost,
// a result, and parameters that are always bound (the SQL text is fixed in the program). Every
// failure is a Hata; a value that breaks a unique constraint wraps ErrCakisma (relay/cekirdek/durum.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temel/baytlar.h"
#include "temel/beklenen.h"
#include "temel/hata.h"

struct pg_conn;
struct pg_result;

namespace yorvel::relay::pg {

// Bound values for $1, $2, ... in the order they are added; bytes go in binary, the rest as UTF-8
// text.
class Parametreler {
 public:
  Parametreler& Metin(std::string_view deger);
  Parametreler& Tamsayi(std::int64_t deger);
  Parametreler& Bayt(const Baytlar& deger);
  Parametreler& Bos();
  // Text, or NULL when absent.
  Parametreler& MetinYaDaBos(const std::optional<std::string>& deger);

 private:
  friend class Baglanti;
  std::vector<std::optional<std::string>> degerler_;
  std::vector<int> bicimler_;
  bool nulVar_ = false;  // a text with a NUL byte (the server would cut it there): refused
};

// A query's rows; rows and columns are numbered from 0.
class Sonuc {
 public:
  Sonuc(Sonuc&&) noexcept = default;
  Sonuc& operator=(Sonuc&&) noexcept = default;

  int Satirlar() const;
  // Rows an INSERT, UPDATE or DELETE changed.
  int Degisen() const;
  bool BosMu(int satir, int sutun) const;
  std::string Metin(int satir, int sutun) const;
  std::int64_t Tamsayi(int satir, int sutun) const;  // 0 for NULL
  bool Mantiksal(int satir, int sutun) const;        // a boolean column
  Baytlar BaytlarAl(int satir, int sutun) const;     // a bytea column

 private:
  friend class Baglanti;
  struct Silici {
    void operator()(pg_result* r) const;
  };
  explicit Sonuc(pg_result* r) : r_(r) {}
  std::unique_ptr<pg_result, Silici> r_;
};

class Baglanti {
 public:
  // Connects to `adres` ("postgresql://..."); a server that cannot be reached is an error.
  static Beklenen<Baglanti> Ac(const std::string& adres);
  Baglanti(Baglanti&&) noexcept = default;
  Baglanti& operator=(Baglanti&&) noexcept = default;

  // Runs fixed SQL with bound parameters. A connection found lost is made again first; one lost
  // during the call is reported here and made again on the next call.
  Beklenen<Sonuc> Calistir(const char* sql, const Parametreler& p = {});
  // Runs fixed statements of the program's own without parameters (schema, transactions).
  Hata Komut(const char* sql);
  // The first column of the first row ("" when there is no row).
  Beklenen<std::string> TekMetin(const char* sql, const Parametreler& p = {});
  bool Bagli() const;

 private:
  struct Kapatici {
    void operator()(pg_conn* c) const;
  };
  explicit Baglanti(pg_conn* c) : c_(c) {}
  Hata hazirla();
  Beklenen<Sonuc> sonucAl(pg_result* r, std::string_view islem);
  std::unique_ptr<pg_conn, Kapatici> c_;
};

// BEGIN on construction; ROLLBACK on destruction unless Onayla committed it (nothing when the
// connection was lost meanwhile: the server has rolled it back).
class Islem {
 public:
  static Beklenen<Islem> Baslat(Baglanti& b);
  Islem(Islem&& o) noexcept : b_(o.b_) { o.b_ = nullptr; }
  Islem& operator=(Islem&&) = delete;
  ~Islem();
  Hata Onayla();

 private:
  explicit Islem(Baglanti* b) : b_(b) {}
  Baglanti* b_;
};

// "postgresql://" or "postgres://" addresses (the form --veritabani takes).
bool AdresMi(std::string_view metin);
// What may be logged of an address: its host (or socket folder), port and database, never a user's
// password. An address libpq cannot read gives a word that says so.
std::string AdresOzeti(const std::string& adres);

}  // namespace yorvel::relay::pg
