// Operators and their personal tokens in the relay's database (tables operatorler, jetonlar). Each
// change and its audit record are one transaction. TOTP secrets are stored encrypted (gizli_kutu.h)
// under a key asked for on first need.
#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "relay/denetim/gunluk.h"
#include "relay/depo/gizli_kutu.h"
#include "relay/depo/sqlite.h"
#include "relay/depo/sqlite_denetim.h"
#include "relay/hesap/operator_deposu.h"
#include "temel/saat.h"

namespace yorvel::relay {

class SqliteOperatorDeposu final : public hesap::OperatorDeposu {
 public:
  // `db` must outlive the store and be migrated (SqliteDepo::Ac does both).
  SqliteOperatorDeposu(sqlite::Veritabani& db, AnahtarKaynagi anahtar, SaatPtr saat);

  Hata Ekle(const hesap::Operator& op, const hesap::Yapan& yapan) override;
  Beklenen<std::optional<hesap::Operator>> Bul(std::string_view ad) override;
  Beklenen<std::vector<hesap::OperatorOzeti>> Listele() override;
  Hata Sil(std::string_view ad, const hesap::Yapan& yapan) override;
  Hata RolDegistir(std::string_view ad, hesap::Rol rol, const hesap::Yapan& yapan) override;
  Hata ParolaDegistir(std::string_view ad, std::string_view parolaOzeti, const hesap::Yapan& yapan) override;
  Hata TotpAyarla(std::string_view ad, const std::optional<std::string>& sir, const hesap::Yapan& yapan) override;
  Beklenen<bool> TotpAdimiYaz(std::string_view ad, std::int64_t adim) override;
  Hata JetonEkle(std::string_view ad, const hesap::KayitliJeton& jeton, const hesap::Yapan& yapan) override;
  Beklenen<int> JetonlariSil(std::string_view ad, const hesap::Yapan& yapan) override;
  Beklenen<std::optional<hesap::JetonSahibi>> JetonBul(const hesap::JetonOzeti& ozet) override;
  Hata JetonKullanildi(const hesap::JetonOzeti& ozet, std::string_view adres) override;

 private:
  // Runs `degistir` and writes its audit record in one transaction.
  Hata islemde(const std::function<Hata(denetim::DenetimOlayi&)>& degistir);
  Beklenen<std::int64_t> operatorId(std::string_view ad);
  Hata sonYoneticiDegil(std::string_view ad);
  Beklenen<Baytlar> anahtarAl();

  sqlite::Veritabani& db_;
  SqliteDenetimDeposu denetim_;
  AnahtarKaynagi anahtarKaynagi_;
  std::optional<Baytlar> anahtar_;
  SaatPtr saat_;
  std::mutex kilit_;
};

}  // namespace yorvel::relay
