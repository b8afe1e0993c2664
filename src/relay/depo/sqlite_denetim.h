// The audit log's store in the relay's database (table denetim_kayitlari): append-only, as the
// table's triggers refuse any update or delete. A record whose number is taken (a second writer
// appended first) is refused by the primary key, so the chain never forks.
#pragma once

#include <memory>
#include <string>


#include "relay/cekirdek/denetim_notu.h"
#include "relay/denetim/depo.h"
#include "relay/depo/sqlite.h"
#include "temel/saat.h"

namespace yorvel::relay {

class SqliteDenetimDeposu final : public denetim::DenetimDeposu {
 public:
  // `db` must outlive the store and be migrated (SqliteDepo::Ac does both).
  explicit SqliteDenetimDeposu(sqlite::Veritabani& db) : db_(db) {}

  Hata Ekle(const denetim::DenetimKaydi& kayit) override;
  Beklenen<std::optional<denetim::DenetimKaydi>> Son() const override;
  Hata Oku(const denetim::KayitIsleyici& isleyici) const override;
  Hata Suz(const denetim::DenetimSuzgeci& suzgec, const denetim::KayitIsleyici& isleyici) const override;

 private:
  sqlite::Veritabani& db_;
};

// A read-only use of the audit log at `yol` on a connection of its own, for one reader at a time (a
// connection is never shared between threads); the store keeps the connection open.
Beklenen<std::shared_ptr<const denetim::DenetimDeposu>> SqliteDenetimOkuyucuAc(const std::string& yol);

class SqliteDepo;

// The core's audit notes appended to relay.db on a connection of their own, each in a transaction
// of its own (the host's command line may append from another process at the same time).
class SqliteDenetimYazicisi final : public DenetimYazicisi {
 public:
  static Beklenen<std::unique_ptr<SqliteDenetimYazicisi>> Ac(const std::string& yol, SaatPtr saat);
  ~SqliteDenetimYazicisi() override;
  Hata Yaz(const DenetimNotu& not_) override;

 private:
  SqliteDenetimYazicisi(std::unique_ptr<SqliteDepo> db, SaatPtr saat);
  std::unique_ptr<SqliteDepo> db_;
  SqliteDenetimDeposu depo_;
  SaatPtr saat_;
};

}  // namespace yorvel::relay
