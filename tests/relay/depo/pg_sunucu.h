// A real PostgreSQL server for the storage tests: started once per test program in a temporary
// folder on a Unix socket of its own (no TCP), stopped at the program's end; each test takes a fresh
// database. Without the server's programs the tests that need it are skipped with the reason.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ortak/gecici_dizin.h"
#include "temel/hata.h"

namespace yorvel::relay::test {

class PgSunucu {
 public:
  // The program's server, started at first need; null when it cannot run (Neden says why).
  static PgSunucu* Ortak();
  static const std::string& Neden();
  ~PgSunucu();

  // A new empty database; its postgresql:// address.
  std::string YeniVeritabani();
  // Fixed SQL of the test's own on the server's first database (e.g. to end other connections).
  Hata Calistir(const std::string& sql);
  std::string Adres(const std::string& veritabani) const;

 private:
  PgSunucu() = default;
  Hata baslat();
  yorvel::test::GeciciDizin dizin_{"yorvel-pg"};
  std::string kullanici_;  // a prefix that runs the server's programs as their own user, when root
  int sayac_ = 0;
  bool calisiyor_ = false;
};

// Skips the test when no server can run.
#define PG_GEREKLI(pg)                                 \
  PgSunucu* pg = PgSunucu::Ortak();                    \
  if (pg == nullptr) GTEST_SKIP() << PgSunucu::Neden()

}  // namespace yorvel::relay::test
