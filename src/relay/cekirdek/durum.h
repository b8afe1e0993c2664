// The relay's lasting state: its secret (from which access codes are derived) and, per device key,
// the code it was given, its alias and when it last registered; and the one interface through
// which the relay keeps it (the storage folder implements it).
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"
#include "temel/hata.h"

namespace yorvel::relay {

struct CihazKaydi {
  std::string pubkey;   // standard base64, as sent in "kayit"
  std::string kod;      // six digits
  std::string takmaAd;  // normalised, or empty
  // The last registration, kept to the second and written down at most once a day; zero when not
  // known (files written before it was kept).
  std::chrono::system_clock::time_point sonGorulme{};
};

struct Durum {
  Baytlar sir;                                  // 32 random bytes; never logged
  std::map<std::string, CihazKaydi> cihazlar;   // by public key text
};

// A fresh state with a new random secret and no devices.
Beklenen<Durum> YeniDurum();
// Where the state lasts. Loading a store that holds nothing makes a new state, keeps it, and says
// so through `yeni`.
class DurumDeposu {
 public:
  virtual ~DurumDeposu() = default;
  virtual Beklenen<Durum> Yukle(bool* yeni = nullptr) const = 0;
  virtual Hata Kaydet(const Durum& durum) const = 0;
};

}  // namespace yorvel::relay
