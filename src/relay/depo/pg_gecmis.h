// The history of sessions in PostgreSQL (tables oturumlar, komutlar, sonuclar) on a connection of its
// own, shared by the relays on one database; screenshots are rows of `ekranlar` keyed by the SHA-256
// of their bytes (the nodes share no data folder), written in the same transaction as their result.
// It also reads the history back (GecmisOkuyucu); a reader that must not wait for the writer opens
// one of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "relay/cekirdek/gecmis.h"
#include "relay/cekirdek/gecmis_okuma.h"
#include "relay/depo/pg.h"
#include "relay/depo/saklama.h"

namespace yorvel::relay {

class PgGecmis : public OturumGecmisi, public GecmisOkuyucu, public EskiSonuclar {
 public:
  // Connects to `adres`; the schema is PgDepo::Ac's to bring up to date.
  static Beklenen<std::unique_ptr<PgGecmis>> Ac(const std::string& adres);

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

  Beklenen<std::size_t> EskileriSil(std::chrono::system_clock::time_point sinir) override;

 private:
  explicit PgGecmis(pg::Baglanti db) : db_(std::move(db)) {}
  Hata tekDegisiklik(const char* sql, const pg::Parametreler& p, const char* bosIse);

  std::mutex kilit_;
  pg::Baglanti db_;
};

}  // namespace yorvel::relay
