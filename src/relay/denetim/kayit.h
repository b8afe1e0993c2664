// An audit record and its chain: each record carries the chain digest of the record before it and its
// own, SHA-256 over the previous digest and the record's canonical encoding, so that a changed, deleted
// or reordered record breaks the chain at that point.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "temel/beklenen.h"
#include "temel/saat.h"

namespace yorvel::relay::denetim {

using Ozet = std::array<std::uint8_t, 32>;
// Records keep their time to the microsecond: what is stored is exactly what was hashed.
using DenetimAni = std::chrono::sys_time<std::chrono::microseconds>;

inline constexpr const char* kSistem = "sistem";

struct DenetimKaydi {
  std::uint64_t sira = 0;       // 1, 2, 3, ... with no gaps
  DenetimAni zaman{};
  std::string operatorAdi;      // kSistem for the relay's own doings
  std::string adres;            // source address; empty when there is none
  std::string eylem;            // e.g. "giris-basarili", "istek-gonderildi"
  std::string konu;             // what the action was about: an operator, a session, a token
  std::string cihaz;            // the device code concerned; empty when none
  std::map<std::string, std::string> ayrintilar;
  Ozet onceki{};                // the previous record's `ozet`; all zero for the first record
  Ozet ozet{};                  // SHA-256(onceki || KanonikIcerik(*this))
};

// The record's content (everything but the two digests) as unambiguous bytes: a version tag, the
// sequence number and time as big-endian 64-bit integers, and each text, detail key and value preceded
// by its length as a big-endian 32-bit integer (details in key order).
std::string KanonikIcerik(const DenetimKaydi& kayit);
// The chain digest of `kayit` over its `onceki` and content.
Ozet ZincirOzeti(const DenetimKaydi& kayit);
// The texts of a record must be valid UTF-8 (exports depend on it).
Hata KayitGecerli(const DenetimKaydi& kayit);

// Formats for export and display: RFC 3339 UTC with microseconds, and lower-case hex.
std::string ZamanMetni(DenetimAni an);
std::string OzetMetni(const Ozet& ozet);
// "2026-12-17", "2026-12-17T09:30:00Z" or with fractions of a second ("...:00.250Z"), as UTC.
Beklenen<DenetimAni> ZamanCoz(const std::string& metin);

}  // namespace yorvel::relay::denetim
