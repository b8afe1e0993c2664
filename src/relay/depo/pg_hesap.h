// Operators and their personal tokens in PostgreSQL (tables operatorler, jetonlar), shared by the
// relays on one database. Each change and its audit record are one transaction. TOTP secrets are
// stored encrypted (gizli_kutu.h) under the key file every node keeps in its data folder: nodes of
// one database need the same key file to read them.
#pragma once

#include <mutex>
#include <optional>

#include "relay/depo/gizli_kutu.h"
#include "relay/depo/pg.h"
#include "relay/depo/pg_denetim.h"
#include "relay/hesap/operator_deposu.h"
#include "temel/saat.h"

namespace yorvel::relay {

class PgOperatorDeposu final : public hesap::OperatorDeposu {
 public:
  // `db` must outlive the store and be migrated (PgDepo::Ac does both).
  PgOperatorDeposu(pg::Baglanti& db, AnahtarKaynagi anahtar, SaatPtr saat);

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
  Hata islemde(const std::function<Hata(denetim::DenetimOlayi&)>& degistir);
  // The operator's row, locked until the transaction ends.
  Beklenen<std::int64_t> operatorId(std::string_view ad);
  Hata sonYoneticiDegil(std::string_view ad);
  Beklenen<std::optional<Baytlar>> sifrele(std::string_view ad, const std::optional<std::string>& sir);
  std::int64_t simdi() const;

  pg::Baglanti& db_;
  PgDenetimDeposu denetim_;
  AnahtarKaynagi anahtarKaynagi_;
  std::optional<Baytlar> anahtar_;
  SaatPtr saat_;
  std::mutex kilit_;
};

}  // namespace yorvel::relay
