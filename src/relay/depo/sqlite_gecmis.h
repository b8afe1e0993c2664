// The history of sessions in relay.db (tables oturumlar, komutlar, sonuclar) on a connection of its
// own, and screenshots as PNG files in a private folder beside it, each named by the SHA-256 of its
// bytes; a result row names its file rather than holding the bytes. It also reads the history back
// (GecmisOkuyucu); a reader that must not wait for the writer opens one of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "relay/cekirdek/gecmis.h"
#include "relay/cekirdek/gecmis_okuma.h"
#include "relay/depo/saklama.h"
#include "relay/depo/sqlite.h"
#include "temel/beklenen.h"

namespace yorvel::relay {

inline constexpr const char* kEkranDizini = "ekranlar";

class SqliteGecmis : public OturumGecmisi, public GecmisOkuyucu, public EskiSonuclar {
 public:
  // Opens the database at `yol` (":memory:" for a private one, its schema made here) and keeps
  // screenshots in `ekranDizini`, made owner-only when missing.
  static Beklenen<std::unique_ptr<SqliteGecmis>> Ac(const std::string& yol, const std::string& ekranDizini);

  Hata IstekYaz(const GecmisIstek& istek) override;
  Hata KararYaz(const std::string& oturum, bool onay, const std::string& neden,
                std::chrono::system_clock::time_point zaman) override;
  Hata KomutYaz(const protokol::Komut& komut, std::chrono::system_clock::time_point zaman) override;
  Hata SonucYaz(const protokol::Sonuc& sonuc, std::chrono::system_clock::time_point zaman) override;
  Hata BitisYaz(const std::string& oturum, const std::string& neden,
                std::chrono::system_clock::time_point zaman) override;

  Beklenen<OturumSayfasi> Oturumlar(const std::string& kod, const std::string& operatorAdi, std::size_t sinir,
                                    const std::string& imlec) override;
  Beklenen<std::optional<OturumAyrintisi>> Oturum(const std::string& oturum) override;
  Beklenen<std::optional<EkranGoruntusu>> Ekran(const std::string& ozet) override;

  // Also removes the screenshot files no result names any more.
  Beklenen<std::size_t> EskileriSil(std::chrono::system_clock::time_point sinir) override;

  sqlite::Veritabani& Veritabani() { return db_; }
  const std::string& EkranDizini() const { return ekranDizini_; }

 private:
  SqliteGecmis(sqlite::Veritabani db, std::string ekranDizini)
      : db_(std::move(db)), ekranDizini_(std::move(ekranDizini)) {}
  Beklenen<std::string> ekranYaz(const std::string& veriB64, std::size_t& boyut);

  std::mutex kilit_;
  sqlite::Veritabani db_;
  const std::string ekranDizini_;
};

}  // namespace yorvel::relay
