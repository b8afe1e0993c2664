// Reading one JSON frame in place. The frame is parsed once, over a buffer that the caller owns
// and gives up (strings are unescaped where they stand); the top-level members of the root object
// are collected in their order of appearance, so that the envelope and the record can be read
// from the same pass. Texts of top-level members stay views into the buffer; nested values
// (lists and maps) are built as Deger values with every number a double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protokol/deger.h"
#include "temel/beklenen.h"

namespace yorvel::protokol::json {

enum class Tur : std::uint8_t { Bos, Mantik, Sayi, Metin, Dizi, Nesne };

struct Uye {
  std::string_view ad;   // as written in the frame, escapes resolved
  Tur tur = Tur::Bos;
  bool mantik = false;
  std::string_view ham;  // Metin: the unescaped bytes (not yet UTF-8 checked); Sayi: the number's text
  Deger deger;           // Dizi, Nesne
  std::string sayiHatasi;  // a number inside the value that no double can hold
};

enum class Kok : std::uint8_t { Nesne, Bos, Diger };

struct Govde {
  Kok kok = Kok::Diger;
  std::vector<Uye> uyeler;
};

// Nesting deeper than this is refused as a syntax error. The parser, the values it builds and the
// writer all recurse once per level; this keeps them well inside a 1 MB thread stack.
inline constexpr int kEnDerinlik = 1000;

// Zero bytes that must follow a frame in its buffer: the vectorised scanner reads whole aligned
// 16-byte blocks and may look past the end.
inline constexpr std::size_t kDolgu = 16;

// A writable copy of the frame followed by kDolgu zero bytes; Oku is given the frame's own size.
std::string Tampon(std::string_view cerceve);

// Parses buf[0, n) in place; buf[n, n + kDolgu) must be zero bytes. Exactly one JSON value with
// only white space after it; a zero byte anywhere in the frame is an error.
Beklenen<Govde> Oku(char* buf, std::size_t n);

// The text as valid UTF-8: invalid bytes become U+FFFD.
std::string Onar(std::string_view s);
bool Gecerli(std::string_view s);

// Member name match: byte for byte, or ignoring ASCII letter case.
bool AdEsit(std::string_view ad, std::string_view alan);
bool AdEsitHarfDuyarsiz(std::string_view ad, std::string_view alan);

}  // namespace yorvel::protokol::json
