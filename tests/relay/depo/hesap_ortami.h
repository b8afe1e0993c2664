// An operators' store over a private in-memory database, its wall clock at a fixed time, for tests of
// what sits on accounts (login, the API's callers).
#pragma once

#include <memory>

#include "ortak/hata_eslesme.h"
#include "ortak/sahte_saat.h"
#include "relay/depo/gizli_kutu.h"
#include "relay/depo/sqlite_depo.h"
#include "relay/depo/sqlite_hesap.h"

namespace yorvel::relay::test {

struct HesapOrtami {
  HesapOrtami() {
    auto d = SqliteDepo::Ac(":memory:");
    EXPECT_TAMAM(d);
    depo = std::move(*d);
    saat->DuvarAyarla(Saat::DuvarAni(std::chrono::seconds(1'800'000'000)));
    ops = std::make_shared<SqliteOperatorDeposu>(
        depo->Veritabani(), [] { return Beklenen<Baytlar>(Baytlar(kGizliAnahtarBoyu, 7)); }, saat);
  }
  std::unique_ptr<SqliteDepo> depo;
  std::shared_ptr<yorvel::test::SahteSaat> saat = std::make_shared<yorvel::test::SahteSaat>();
  std::shared_ptr<SqliteOperatorDeposu> ops;
};

}  // namespace yorvel::relay::test
