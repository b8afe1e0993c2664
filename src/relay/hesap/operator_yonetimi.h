// Changing operators as an administrator does, from the relay host's command line or through the API:
// the one-time password and the otpauth URI are made here and handed back once, to be shown to the
// administrator and never written anywhere else. A yonetici always has TOTP: adding one turns it on,
// and neither turning it off nor giving the role to an operator without it is allowed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "relay/hesap/operator_deposu.h"

namespace yorvel::relay::hesap {

inline constexpr const char* kTotpDuzenleyen = "vori-relay";

const Hata& ErrYoneticiTotpsuz();  // "yönetici için TOTP zorunlu"

struct YeniOperatorTalebi {
  std::string ad;
  std::string gorunenAd;
  Rol rol = Rol::teknisyen;
  bool totp = false;
};

struct YeniOperator {
  std::string parola;                  // one-time
  std::optional<std::string> otpauth;  // when TOTP is on
};

// The name and display name are checked before anything is made.
Beklenen<YeniOperator> OperatorOlustur(OperatorDeposu& depo, const YeniOperatorTalebi& talep, const Yapan& yapan);
// A new one-time password in place of the operator's password.
Beklenen<std::string> ParolaYenile(OperatorDeposu& depo, std::string_view ad, const Yapan& yapan);
// A new TOTP secret (its otpauth URI), or TOTP off (none).
Beklenen<std::optional<std::string>> TotpDegistir(OperatorDeposu& depo, std::string_view ad, bool acik,
                                                  const Yapan& yapan);
Hata RolAta(OperatorDeposu& depo, std::string_view ad, Rol rol, const Yapan& yapan);

}  // namespace yorvel::relay::hesap
