// The audit log: appends records to a store, numbering and chaining them, and verifies the chain.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "relay/denetim/depo.h"
#include "relay/denetim/kayit.h"
#include "temel/saat.h"

namespace yorvel::relay::denetim {

// What a caller says; the log adds the number, the time and the digests.
struct DenetimOlayi {
  std::string operatorAdi = kSistem;
  std::string adres;
  std::string eylem;
  std::string konu;
  std::string cihaz;
  std::map<std::string, std::string> ayrintilar;
};

// Appends `olay` at `zaman` after the last record of `depo`, numbered and chained, and gives the record
// as stored. Not serialised: the caller holds a lock, or runs it inside a transaction of the store.
Beklenen<DenetimKaydi> Zincirle(DenetimDeposu& depo, const DenetimOlayi& olay, DenetimAni zaman);

class DenetimGunlugu {
 public:
  DenetimGunlugu(DenetimDeposu& depo, SaatPtr saat);
  // Appends `olay` after the last stored record and gives the record as stored. Appends through one
  // DenetimGunlugu are serialised; a store shared by several processes must serialise them itself.
  Beklenen<DenetimKaydi> Yaz(const DenetimOlayi& olay);

 private:
  DenetimDeposu& depo_;
  SaatPtr saat_;
  std::mutex kilit_;
};

// The first record at which the chain breaks, and why.
struct Kirilma {
  std::uint64_t sira = 0;  // the number the broken record carries
  std::uint64_t konum = 0; // its place in storage order, from 1
  std::string neden;
};

struct DogrulamaSonucu {
  std::uint64_t kayitSayisi = 0;
  std::optional<Kirilma> kirilma;  // none: the whole chain holds
  Ozet sonOzet{};                  // the last record's digest, to compare with a copy kept elsewhere
};

// Checks every record in order: numbering without gaps from 1, each `onceki` equal to the previous
// record's `ozet`, and each `ozet` equal to the digest of the record's content. An error only when the
// store cannot be read.
Beklenen<DogrulamaSonucu> ZinciriDogrula(const DenetimDeposu& depo);

}  // namespace yorvel::relay::denetim
