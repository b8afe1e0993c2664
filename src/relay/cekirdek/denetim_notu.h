// What the core tells the audit log: who did what to which session or device, from which address.
// The audit log's own library chains and stores it; the core sees only this interface.
#pragma once

#include <map>
#include <string>

#include "temel/hata.h"

namespace yorvel::relay {

// The name the relay's own doings carry in the audit log.
inline constexpr const char* kSistemOperatoru = "sistem";

struct DenetimNotu {
  std::string operatorAdi = kSistemOperatoru;
  std::string adres;  // the source address of whoever caused it; empty when nobody did (a time-out)
  std::string eylem;  // e.g. "istek-gonderildi"
  std::string konu;   // a session, an operator, a device's key fingerprint
  std::string cihaz;  // the access code concerned, if any
  std::map<std::string, std::string> ayrintilar;
};

// Called from the core's writer thread only, one note at a time.
class DenetimYazicisi {
 public:
  virtual ~DenetimYazicisi() = default;
  virtual Hata Yaz(const DenetimNotu& not_) = 0;
};

}  // namespace yorvel::relay
