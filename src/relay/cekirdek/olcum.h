// What the core counts for the metrics endpoint: registrations, requests, commands and results since
// it started, the devices connected now, and how long its storage writes took.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace yorvel::relay {

// Upper bounds of the storage write-time buckets, in seconds; one more bucket holds what is above.
inline constexpr std::array<double, 10> kDepoSureSinirlari{0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                           0.025,  0.05,  0.1,    0.25,  1.0};

struct SureDagilimi {
  // Per bucket, not cumulative; the last is above every bound.
  std::array<std::uint64_t, kDepoSureSinirlari.size() + 1> kovalar{};
  std::uint64_t sayi = 0;
  double toplamSn = 0;
  void Ekle(std::chrono::nanoseconds sure);
};

struct RelayOlcumleri {
  std::size_t bagliCihaz = 0;
  std::uint64_t kayit = 0;  // finished registrations
  std::uint64_t istek = 0, komut = 0;  // sent to devices
  std::uint64_t sonucTamam = 0, sonucHata = 0;  // results of active sessions, by outcome
  SureDagilimi depoYazma;  // DurumDeposu writes and deletions
};

}  // namespace yorvel::relay
