// The relay's stores over either database, for tests of what both must do alike: SQLite (a relay.db
// in a temporary folder) and PostgreSQL (a fresh database on the test program's server, skipped
// when none can run). Each part has a connection of its own, as in the relay.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"
#include "ortak/sahte_saat.h"
#include "relay/cekirdek/gecmis.h"
#include "relay/cekirdek/gecmis_okuma.h"
#include "relay/denetim/depo.h"
#include "relay/depo/gizli_kutu.h"
#include "relay/depo/pg_depo.h"
#include "relay/depo/saklama.h"
#include "relay/depo/sqlite_depo.h"
#include "relay/depo/pg_sunucu.h"
#include "relay/hesap/operator_deposu.h"

namespace yorvel::relay::test {

enum class Arka { sqlite, pg };

inline std::string ArkaAdi(const testing::TestParamInfo<Arka>& p) {
  return p.param == Arka::sqlite ? "Sqlite" : "Pg";
}

struct DepoArkasi {
  Arka arka;
  yorvel::test::GeciciDizin dizin;
  std::string adres;  // PostgreSQL's; empty for SQLite
  std::shared_ptr<yorvel::test::SahteSaat> saat = std::make_shared<yorvel::test::SahteSaat>();

  // The device state on its own connection.
  std::shared_ptr<DurumDeposu> durum;
  std::function<Beklenen<std::optional<CihazBeyani>>(const std::string&)> beyan;
  // Operators and the audit store on one connection (the relay's API and host commands use it so).
  std::shared_ptr<hesap::OperatorDeposu> ops;
  std::shared_ptr<denetim::DenetimDeposu> denetim;
  // The history, written and read on one connection.
  std::shared_ptr<OturumGecmisi> gecmis;
  std::shared_ptr<GecmisOkuyucu> okuyucu;
  std::shared_ptr<EskiSonuclar> eskiler;

  // Opens every store; false when the test must be skipped (no PostgreSQL).
  bool Ac(Arka a);
  // A count (or any one number) by fixed SQL both databases read alike; -1 on failure.
  std::int64_t Sayi(const std::string& sql);
  Hata Calistir(const std::string& sql);

  std::shared_ptr<void> sahip;  // keeps the connections the stores use
};

// A parameterised test over both databases: `o` is the test's stores.
class IkiArkaTest : public testing::TestWithParam<Arka> {
 protected:
  void SetUp() override {
    if (!o.Ac(GetParam())) GTEST_SKIP() << PgSunucu::Neden();
  }
  DepoArkasi o;
};

}  // namespace yorvel::relay::test
