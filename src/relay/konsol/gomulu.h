// The console's files as the build embedded them (the generated gomulu_dosyalar.cpp), sorted by name.
#pragma once

#include <cstddef>

namespace yorvel::relay::konsol {

struct GomuluDosya {
  const char* ad;
  const unsigned char* bayt;
  std::size_t boyut;
};

extern const GomuluDosya kGomuluDosyalar[];
extern const std::size_t kGomuluSayisi;

}  // namespace yorvel::relay::konsol
