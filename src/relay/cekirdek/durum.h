// The relay's lasting state: its secret (from which access codes are derived) and, per device key,
// the code it was given, its alias and when it last registered; and the one interface through
// which the relay keeps it (relay/depo implements it).
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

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
  // A fingerprint of what the device last said of itself in this process (0: not yet), so that a
  // changed name or version is written down at once and an unchanged one is not.
  std::size_t beyanIzi = 0;
};

// What a device says of itself when it registers; kept with its key for the desk.
struct CihazBeyani {
  std::string ad, platform, surum;
  std::optional<std::vector<std::string>> yetenekler;  // absent when the device sent none
  bool ui = false;
  std::string anahtarOzeti;  // the digest of the setup key it was installed with, or empty
};

struct Durum {
  Baytlar sir;                                  // 32 random bytes; never logged
  std::map<std::string, CihazKaydi> cihazlar;   // by public key text
};

// A fresh state with a new random secret and no devices.
Beklenen<Durum> YeniDurum();
// A store shared with other relays refuses a code or an alias another device holds there:
// CihazYaz's error wraps this one ("cakisma").
const Hata& ErrCakisma();
// Where the state lasts. Loading a store that holds nothing makes a new state, keeps it, and says
// so through `yeni`. Each change touches one device and is one transaction: the whole state is
// never rewritten. The core calls it under its own lock, never from two threads at once.
class DurumDeposu {
 public:
  virtual ~DurumDeposu() = default;
  virtual Beklenen<Durum> Yukle(bool* yeni = nullptr) = 0;
  // Adds the device or updates its code, alias and last registration; with `beyan`, also what it
  // said of itself. The first registration's date is kept from the first write.
  virtual Hata CihazYaz(const CihazKaydi& kayit, const CihazBeyani* beyan = nullptr) = 0;
  // Forgets the device's key and everything kept with it but its history.
  virtual Hata CihazSil(const std::string& pubkey) = 0;
  // The device as the store holds it now, for a key the core did not load: a store shared with other
  // relays may have learnt it since (its alias then stays). A store only this relay writes has
  // nothing to add.
  virtual Beklenen<std::optional<CihazKaydi>> CihazOku(const std::string& pubkey) {
    (void)pubkey;
    return std::optional<CihazKaydi>();
  }
};

}  // namespace yorvel::relay
