// Field rules and text helpers of the protocol: the free-text and identifier checks, shortening of
// quoted values, predicates, the reason vocabularies, the access-code forms and the alias
// normaliser. The check texts carry no package prefix; the envelope adds the message type.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temel/beklenen.h"
#include "temel/hata.h"

namespace yorvel::protokol {

// Free text: valid UTF-8, at most `enCok` code points, no control characters (line feed only when
// `satirSonuIzinli`).
Hata metinSinir(std::string_view alan, std::string_view metin, std::size_t enCok, bool satirSonuIzinli);
// Identifier: non-empty, at most `enCok` bytes of A-Z a-z 0-9 - _.
Hata idSinir(std::string_view alan, std::string_view deger, std::size_t enCok);
// The first n code points followed by "…" when the text is longer; otherwise the text itself.
std::string kisalt(std::string_view metin, std::size_t n);

inline constexpr std::size_t kIdSiniri = 64;
inline constexpr std::size_t kEnCokIstekKomutu = 5;

bool PlatformGecerli(std::string_view s);
bool AnahtarOzetiGecerli(std::string_view s);
bool KodGecerli(std::string_view s);
bool TakmaAdGecerli(std::string_view s);

// Reason vocabularies, compared byte for byte.
bool KayitHataNedeniGecerli(std::string_view s);
bool KararNedeniGecerli(std::string_view s);
bool KapatNedeniGecerli(std::string_view s);
bool TakmaAdSonucNedeniGecerli(std::string_view s);

// The command list of a request: 1 to 5 distinct catalogue names.
Hata KomutListesiDogrula(const std::optional<std::vector<std::string>>& komutlar);

std::string KodBicimle(std::string_view kod);   // "123 456"
std::string KodMaskele(std::string_view kod);   // "***456"
Beklenen<std::string> TakmaAdNormalize(std::string_view metin);

}  // namespace yorvel::protokol
