// The operator API's token and address, kept in the data folder for vori-operator. The token file is
// readable by its owner only: whoever can read it can drive sessions.
#pragma once

#include <string>

#include "temel/beklenen.h"

namespace yorvel::relay {

inline constexpr const char* kJetonDosyasi = "api-jetonu";
inline constexpr const char* kAdresDosyasi = "api-adresi";

// The token of `dizin`, made (64 hex digits, mode 0600) when missing.
Beklenen<std::string> JetonHazirla(const std::string& dizin);
// The token of `dizin`; an error when it is missing or malformed.
Beklenen<std::string> JetonOku(const std::string& dizin);
// The API address ("http://127.0.0.1:8444") written at start, and read by the client.
Hata AdresYaz(const std::string& dizin, const std::string& adres);
Beklenen<std::string> AdresOku(const std::string& dizin);

}  // namespace yorvel::relay
