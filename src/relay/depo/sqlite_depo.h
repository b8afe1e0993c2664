// The relay's state in SQLite: one database file (relay.db in the data folder) in WAL mode, its
// schema brought up to date on opening. Devices are rows; each change is one transaction.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "relay/cekirdek/durum.h"
#include "relay/depo/sqlite.h"

namespace yorvel::relay {

class SqliteDepo : public DurumDeposu {
 public:
  // Opens or creates the database at `yol` (":memory:" for a private one) and migrates it.
  static Beklenen<std::unique_ptr<SqliteDepo>> Ac(const std::string& yol);

  Beklenen<Durum> Yukle(bool* yeni = nullptr) override;
  Hata CihazYaz(const CihazKaydi& kayit, const CihazBeyani* beyan = nullptr) override;
  Hata CihazSil(const std::string& pubkey) override;

  // Whether a state (its secret) is kept yet.
  Beklenen<bool> DurumVar();
  // Stores a whole state read from an earlier relay's file into an empty database, with `kaynakIzi`
  // (the file's digest) noted, in one transaction; a database that already holds a state refuses.
  Hata Aktar(const Durum& durum, const std::string& kaynakIzi);
  // The digest an earlier Aktar noted, or nothing.
  Beklenen<std::optional<std::string>> AktarilanIz();
  // What was kept of a device's own words (for the API and tests), or nothing for an unknown key.
  Beklenen<std::optional<CihazBeyani>> Beyan(const std::string& pubkey);
  // The first registration's date of a key.
  Beklenen<std::chrono::system_clock::time_point> IlkGorulme(const std::string& pubkey);

  sqlite::Veritabani& Veritabani() { return db_; }
  // From now on this connection's commits reach the disk at the next checkpoint of the log instead
  // of each on its own: a crash of the process loses nothing, a power cut may lose the last moments'
  // changes. For the core's device writes, which registrations would otherwise wait on one by one.
  Hata CommitleriBekletme();
  // A cheap read that fails when the database does not answer (the health check).
  Hata Yokla();

 private:
  explicit SqliteDepo(sqlite::Veritabani db) : db_(std::move(db)) {}
  Hata sirYaz(const Baytlar& sir);
  Hata cihazYaz(const CihazKaydi& kayit, const CihazBeyani* beyan);
  Beklenen<std::optional<std::string>> ayarOku(const char* ad);

  std::mutex kilit_;
  sqlite::Veritabani db_;
};

}  // namespace yorvel::relay
