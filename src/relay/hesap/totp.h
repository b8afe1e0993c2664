// Time-based one-time codes (RFC 6238 over RFC 4226): HMAC-SHA1, a 30-second step, 6 digits; a code is
// accepted one step early or late, and each step's code only once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"
#include "temel/saat.h"

namespace yorvel::relay::hesap {

inline constexpr std::int64_t kTotpAdimSaniye = 30;

// The refusals of TotpDogrula, recognisable with Hata::Iceriyor.
const Hata& ErrTotpYanlis();       // "TOTP kodu yanlış"
const Hata& ErrTotpKullanildi();   // "TOTP kodu zaten kullanıldı"

// A new secret: 20 random bytes in base32 (32 characters), as authenticator apps take it.
Beklenen<std::string> TotpSirUret();
// The step a wall-clock time falls in (floor(unix seconds / 30)).
std::int64_t TotpAdimi(Saat::DuvarAni an);
// The code of step `adim` for `sir`, `basamak` digits (6 in use; 8 for the RFC's published vectors).
std::string TotpKodu(BaytGorunum sir, std::int64_t adim, int basamak = 6);

// Checks `kod` against the steps around `an`. `sonKullanilan` is the step of the last code this account
// used (none before the first): a code of that step or an earlier one is refused as a replay. On success
// gives the step the code belonged to, which the caller stores as the new last used step.
Beklenen<std::int64_t> TotpDogrula(std::string_view sirBase32, std::string_view kod, Saat::DuvarAni an,
                                   std::optional<std::int64_t> sonKullanilan);

// otpauth://totp/DUZENLEYEN:HESAP?secret=...&issuer=DUZENLEYEN&algorithm=SHA1&digits=6&period=30, with
// the label and the issuer percent-encoded (everything but RFC 3986's unreserved characters).
std::string OtpauthUri(std::string_view duzenleyen, std::string_view hesap, std::string_view sirBase32);

}  // namespace yorvel::relay::hesap
