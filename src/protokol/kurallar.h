// Field rules and text helpers of the protocol: the free-text and identifier checks, shortening of
// quoted values, predicates, the access-code forms and the alias normaliser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "temel/beklenen.h"
#include "temel/hata.h"

namespace yorvel::protokol {

Hata metinSinir(std::string_view alan, std::string_view metin, std::size_t enCok, bool satirSonuIzinli);
Hata idSinir(std::string_view alan, std::string_view deger, std::size_t enCok);
std::string kisalt(std::string_view metin, std::size_t n);

bool PlatformGecerli(std::string_view s);
bool AnahtarOzetiGecerli(std::string_view s);
bool KodGecerli(std::string_view s);
bool TakmaAdGecerli(std::string_view s);

std::string KodBicimle(std::string_view kod);   // "123 456"
std::string KodMaskele(std::string_view kod);   // "***456"
Beklenen<std::string> TakmaAdNormalize(std::string_view metin);

}  // namespace yorvel::protokol
