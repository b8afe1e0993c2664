// UTF-8 one code point at a time, for the text helpers and the protocol's scanners. An invalid
// byte reads as U+FFFD with a width of one, so every invalid byte counts as one character,
// everywhere in the agent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yorvel {

inline constexpr char32_t kYerineKoyma = 0xFFFD;

struct Utf8Adim {
  char32_t kod;
  std::size_t genislik;
  bool gecersiz;
};

// The code point that starts at s[i] (i < s.size()).
inline Utf8Adim Utf8Oku(std::string_view s, std::size_t i) {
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
    if (b0 == 0xE0) alt = 0xA0;  // overlong
    if (b0 == 0xED) ust = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    kod = b0 & 0x07u;
    if (b0 == 0xF0) alt = 0x90;  // overlong
    if (b0 == 0xF4) ust = 0x8F;  // above U+10FFFF
  } else {
    return {kYerineKoyma, 1, true};
  }
  if (s.size() - i < n) return {kYerineKoyma, 1, true};
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < alt || b > ust) return {kYerineKoyma, 1, true};
    alt = 0x80;
    ust = 0xBF;
    kod = (kod << 6) | (b & 0x3Fu);
  }
  return {kod, n, false};
}

// Appends the UTF-8 form of a code point (at most U+10FFFF).
inline void Utf8Ekle(std::string& hedef, char32_t kod) {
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

}  // namespace yorvel
