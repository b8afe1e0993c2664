// One UTF-8 step for the protocol's own scanners (writer, shortening, alias normaliser): the code
// point at the front of a text and its width. An invalid byte yields U+FFFD with width one, so
// every invalid byte counts as one character, as everywhere else in the agent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yorvel::protokol::ic {

inline constexpr char32_t kYerine = 0xFFFD;

struct Adim {
  char32_t kod;
  std::size_t genislik;
  bool gecersiz;
};

inline Adim KodNoktasi(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, false};
  std::size_t n;
  char32_t kod;
  unsigned char alt = 0x80, ust = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    kod = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    kod = b0 & 0x0Fu;
    if (b0 == 0xE0) alt = 0xA0;
    if (b0 == 0xED) ust = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    kod = b0 & 0x07u;
    if (b0 == 0xF0) alt = 0x90;
    if (b0 == 0xF4) ust = 0x8F;
  } else {
    return {kYerine, 1, true};
  }
  if (s.size() - i < n) return {kYerine, 1, true};
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < alt || b > ust) return {kYerine, 1, true};
    alt = 0x80;
    ust = 0xBF;
    kod = (kod << 6) | (b & 0x3Fu);
  }
  return {kod, n, false};
}

inline void KodEkle(std::string& hedef, char32_t kod) {
  if (kod < 0x80) {
    hedef.push_back(static_cast<char>(kod));
  } else if (kod < 0x800) {
    hedef.push_back(static_cast<char>(0xC0 | (kod >> 6)));
    hedef.push_back(static_cast<char>(0x80 | (kod & 0x3F)));
  } else if (kod < 0x10000) {
    hedef.push_back(static_cast<char>(0xE0 | (kod >> 12)));
    hedef.push_back(static_cast<char>(0x80 | ((kod >> 6) & 0x3F)));
    hedef.push_back(static_cast<char>(0x80 | (kod & 0x3F)));
  } else {
    hedef.push_back(static_cast<char>(0xF0 | (kod >> 18)));
    hedef.push_back(static_cast<char>(0x80 | ((kod >> 12) & 0x3F)));
    hedef.push_back(static_cast<char>(0x80 | ((kod >> 6) & 0x3F)));
    hedef.push_back(static_cast<char>(0x80 | (kod & 0x3F)));
  }
}

// Length of the leading run of ASCII bytes, eight at a time.
std::size_t AsciiOnek(const char* p, std::size_t n);

}  // namespace yorvel::protokol::ic
