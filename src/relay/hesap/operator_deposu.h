// Where operators and their personal tokens are kept, without saying how: the relay's database
// implements it. Every change names who made it (`yapan`: an operator and the address they called
// from, or "sistem" for the host's command line); the store records it in the audit log together
// with the change, or neither.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/hesap/kisisel_jeton.h"
#include "relay/hesap/rol.h"
#include "temel/beklenen.h"
#include "temel/saat.h"

namespace yorvel::relay::hesap {

inline constexpr std::size_t kEnUzunOperatorAdi = 32;
inline constexpr std::size_t kEnUzunGorunenAd = 64;

const Hata& ErrOperatorYok();        // "operatör yok"
const Hata& ErrOperatorVar();        // "bu adda bir operatör zaten var"
const Hata& ErrSonYonetici();        // "son yönetici silinemez ya da rolü değiştirilemez"

// An operator's name: 1 to 32 characters of a-z, 0-9, '.', '_' and '-', starting with a letter or digit.
Hata OperatorAdiGecerli(std::string_view ad);
// A display name: valid UTF-8, at most 64 bytes, no control characters (may be empty).
Hata GorunenAdGecerli(std::string_view ad);

struct Operator {
  std::string ad;
  std::string gorunenAd;
  Rol rol = Rol::teknisyen;
  std::string parolaOzeti;                 // Argon2id, encoded
  std::optional<std::string> totpSirri;    // base32; none when TOTP is off
  std::optional<std::int64_t> totpSonAdim; // the step of the last TOTP code used
};

// What a listing shows: never a secret.
struct OperatorOzeti {
  std::string ad;
  std::string gorunenAd;
  Rol rol = Rol::teknisyen;
  bool totp = false;
  int jetonSayisi = 0;  // tokens neither revoked nor expired
};

// Who makes a change: an operator (or "sistem") and, for a call through the API, its address.
struct Yapan {
  Yapan(std::string_view a, std::string_view adr = {}) : ad(a), adres(adr) {}
  Yapan(const char* a) : ad(a) {}
  Yapan(const std::string& a) : ad(a) {}
  std::string ad;
  std::string adres;
};

// A stored token found by its digest.
struct JetonSahibi {
  std::string operatorAdi;
  std::string gorunenAd;
  Rol rol = Rol::teknisyen;
  KayitliJeton jeton;
  bool kullanilmadi = false;  // its first use is not recorded yet
};

class OperatorDeposu {
 public:
  virtual ~OperatorDeposu() = default;

  virtual Hata Ekle(const Operator& op, const Yapan& yapan) = 0;
  virtual Beklenen<std::optional<Operator>> Bul(std::string_view ad) = 0;
  virtual Beklenen<std::vector<OperatorOzeti>> Listele() = 0;
  // Removes the operator and their tokens. The last yonetici is refused (ErrSonYonetici).
  virtual Hata Sil(std::string_view ad, const Yapan& yapan) = 0;
  // The last yonetici cannot be given another role (ErrSonYonetici).
  virtual Hata RolDegistir(std::string_view ad, Rol rol, const Yapan& yapan) = 0;
  virtual Hata ParolaDegistir(std::string_view ad, std::string_view parolaOzeti, const Yapan& yapan) = 0;
  // A new TOTP secret (base32), or none to turn TOTP off; the record of used steps starts again.
  virtual Hata TotpAyarla(std::string_view ad, const std::optional<std::string>& sir, const Yapan& yapan) = 0;
  // Notes the step of a TOTP code just accepted, only when it is later than the one noted (so two
  // logins racing with the same code cannot both pass); false when it was not later.
  virtual Beklenen<bool> TotpAdimiYaz(std::string_view ad, std::int64_t adim) = 0;

  virtual Hata JetonEkle(std::string_view ad, const KayitliJeton& jeton, const Yapan& yapan) = 0;
  // Revokes every token of the operator; gives how many were in force.
  virtual Beklenen<int> JetonlariSil(std::string_view ad, const Yapan& yapan) = 0;
  // The token with this digest that is not revoked, with its owner (its expiry is the caller's check).
  virtual Beklenen<std::optional<JetonSahibi>> JetonBul(const JetonOzeti& ozet) = 0;
  // Records the token's first use (its time, and an audit record naming `adres`) unless one is recorded.
  virtual Hata JetonKullanildi(const JetonOzeti& ozet, std::string_view adres) = 0;
};

}  // namespace yorvel::relay::hesap
