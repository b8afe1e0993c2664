// The relay's state in PostgreSQL, shared by every relay (node) that names the same database: the
// secret is made once by whichever starts first, devices are rows whose codes and aliases the
// database keeps unique across nodes (a collision wraps ErrCakisma). Each change is one transaction.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "relay/cekirdek/durum.h"
#include "relay/depo/pg.h"

namespace yorvel::relay {

inline constexpr std::size_t kEnUzunDugumAdi = 32;

// A node's name: 1 to 32 characters of a-z, 0-9 and '-', not starting or ending with '-'.
Hata DugumAdiGecerli(std::string_view ad);

class PgDepo : public DurumDeposu {
 public:
  // Connects to `adres` on a connection of the store's own and migrates the schema.
  static Beklenen<std::unique_ptr<PgDepo>> Ac(const std::string& adres);

  Beklenen<Durum> Yukle(bool* yeni = nullptr) override;
  Hata CihazYaz(const CihazKaydi& kayit, const CihazBeyani* beyan = nullptr) override;
  Hata CihazSil(const std::string& pubkey) override;
  Beklenen<std::optional<CihazKaydi>> CihazOku(const std::string& pubkey) override;

  // Records that the node `ad` started now (the row a node's later routing finds it by).
  Hata DugumKaydet(std::string_view ad, std::chrono::system_clock::time_point simdi);
  // What was kept of a device's own words, or nothing for an unknown key.
  Beklenen<std::optional<CihazBeyani>> Beyan(const std::string& pubkey);

  // A cheap read that fails when the database does not answer (the health check).
  Hata Yokla();
  pg::Baglanti& Baglanti() { return db_; }

 private:
  explicit PgDepo(pg::Baglanti db) : db_(std::move(db)) {}

  std::mutex kilit_;
  pg::Baglanti db_;
};

}  // namespace yorvel::relay
