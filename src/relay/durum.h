// The relay's lasting state: its secret (from which access codes are derived) and, per device key,
// the code it was given, its alias and when it last registered. Kept as a small JSON file in the
// data folder.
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
// The file's text and back. DurumCoz checks every field and the uniqueness of codes and aliases,
// and refuses a code that does not follow from the secret and the key.
std::string DurumMetni(const Durum& durum);
Beklenen<Durum> DurumCoz(std::string_view metin);

// The state file at a fixed path. Reading a missing file makes a new state and writes it, and says
// so through `yeni`.
class DurumDosyasi {
 public:
  explicit DurumDosyasi(std::string yol) : yol_(std::move(yol)) {}
  Beklenen<Durum> Yukle(bool* yeni = nullptr) const;
  Hata Kaydet(const Durum& durum) const;
  const std::string& Yol() const { return yol_; }

 private:
  std::string yol_;
};

}  // namespace yorvel::relay
