// Operator roles and the one check of what a role may do.
#pragma once

#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::relay::hesap {

enum class Rol { yonetici, teknisyen, denetci };

// Everything an operator can ask of the relay, as far as roles tell them apart.
enum class Eylem {
  cihazlariGor,        // device list and details
  cihazDegistir,       // alias, code
  istekGonder,         // a session request to a device
  komutGonder,         // a command within a session, and ending it
  sonucOku,            // the results (bodies) of a session
  oturumGecmisiOku,    // session history: who, when, what was asked, how it ended
  denetimOku,          // the audit log, its verification and export
  operatorYonet,       // operators, their passwords, TOTP and tokens
};

// Whose session an action concerns: a technician commands and ends only their own sessions and reads
// only their results and history.
enum class Sahiplik { kendisinin, baskasinin };

// "yonetici", "teknisyen", "denetci"; any other text is an error.
Beklenen<Rol> RolCoz(std::string_view metin);
const char* RolAdi(Rol rol);

// Whether `rol` may do `eylem` on something that is `sahiplik` (ignored where ownership does not matter).
bool Izinli(Rol rol, Eylem eylem, Sahiplik sahiplik = Sahiplik::baskasinin);

}  // namespace yorvel::relay::hesap
