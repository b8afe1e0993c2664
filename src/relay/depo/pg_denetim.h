// The audit log's store in PostgreSQL (table denetim_kayitlari, append-only by its trigger). Relays
// on one database append to one chain: each append takes the chain's lock in its transaction
// (PgDenetimKilidiAl) before it reads the last record, and a number already taken is refused by the
// primary key, so the chain never forks.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "relay/cekirdek/denetim_notu.h"
#include "relay/denetim/depo.h"
#include "relay/denetim/gunluk.h"
#include "relay/depo/pg.h"
#include "temel/saat.h"

namespace yorvel::relay {

class PgDenetimDeposu final : public denetim::DenetimDeposu {
 public:
  // `db` must outlive the store and be migrated (PgDepo::Ac does both).
  explicit PgDenetimDeposu(pg::Baglanti& db) : db_(db) {}

  Hata Ekle(const denetim::DenetimKaydi& kayit) override;
  Beklenen<std::optional<denetim::DenetimKaydi>> Son() const override;
  Hata Oku(const denetim::KayitIsleyici& isleyici) const override;
  Hata Suz(const denetim::DenetimSuzgeci& suzgec, const denetim::KayitIsleyici& isleyici) const override;

 private:
  pg::Baglanti& db_;
};

// A reader of the audit log at `adres` on a connection of its own, for one reader at a time.
Beklenen<std::shared_ptr<const denetim::DenetimDeposu>> PgDenetimOkuyucuAc(const std::string& adres);

class PgDepo;

// The core's audit notes appended on a connection of their own, each in a transaction of its own.
class PgDenetimYazicisi final : public DenetimYazicisi {
 public:
  static Beklenen<std::unique_ptr<PgDenetimYazicisi>> Ac(const std::string& adres, SaatPtr saat);
  ~PgDenetimYazicisi() override;
  Hata Yaz(const DenetimNotu& not_) override;

 private:
  PgDenetimYazicisi(std::unique_ptr<PgDepo> db, SaatPtr saat);
  std::unique_ptr<PgDepo> db_;
  PgDenetimDeposu depo_;
  SaatPtr saat_;
};

// Runs `yaz` and appends `olay` to the chain in one transaction, holding the chain's lock.
Hata PgDenetimliIslem(pg::Baglanti& db, denetim::DenetimDeposu& depo, Saat& saat,
                      const std::function<Hata(denetim::DenetimOlayi&)>& yaz);

}  // namespace yorvel::relay
