/*
 * Formats raw IPv4 and IPv6 address bytes as text, and computes deadlines and the milliseconds
 * left until them on the steady clock.
 */
#include "platform/soket.h"

#include <algorithm>
#include <cstdio>

namespace yorvel::platform {

std::string AdresMetni(const void* ham, std::size_t uzunluk) {
  const std::vector<std::uint8_t> b(static_cast<const std::uint8_t*>(ham), static_cast<const std::uint8_t*>(ham) + uzunluk);
  const auto dortlu = [](const std::uint8_t* p) {
    return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." +
           std::to_string(p[3]);
  };
  if (b.size() == 4) return dortlu(b.data());
  if (b.size() != 16) return {};
  const bool eslenmis = std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; }) &&
                        b[10] == 0xff && b[11] == 0xff;
  if (eslenmis) return "::ffff:" + dortlu(b.data() + 12);
  std::uint16_t grup[8];
  // Each group is built big-endian from a byte pair, since the address is in network order.
  for (int i = 0; i < 8; ++i) grup[i] = static_cast<std::uint16_t>(b[2 * i] << 8 | b[2 * i + 1]);
  // The longest run of two or more zero groups is written "::" (the first of equal runs).
  int enBas = -1, enUzun = 1;
  for (int i = 0; i < 8;) {
    if (grup[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && grup[j] == 0) ++j;
    if (j - i > enUzun) enBas = i, enUzun = j - i;
    i = j;
  }
  std::string metin;
  for (int i = 0; i < 8; ++i) {
    if (i == enBas) {
      metin += "::";
      i += enUzun - 1;
      continue;
    }
    // No separator is added after "::", so a run at the start of the groups gives text such as
    // "::1".
    if (!metin.empty() && metin.back() != ':') metin += ':';
    char parca[8];
    std::snprintf(parca, sizeof parca, "%x", grup[i]);
    metin += parca;
  }
  return metin;
}

SonTarih SonTarihSonra(std::chrono::milliseconds sure) { return std::chrono::steady_clock::now() + sure; }

std::int64_t KalanMs(SonTarih son) {
  const auto kalan = std::chrono::ceil<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
  // Rounding up keeps 0.4 ms left from reading as 0. The result stays between 0 and one hour, so
  // it fits the int timeout that poll takes.
  return std::clamp<std::int64_t>(kalan.count(), 0, 3'600'000);
}

}  // namespace yorvel::platform
