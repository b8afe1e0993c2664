// Small text helpers shared by every subsystem: UTF-8 checks and the quoted form of a value used in
// error texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "temel/baytlar.h"

namespace yorvel {

// Lower-case hexadecimal, two digits a byte.
std::string Onaltilik(BaytGorunum veri);

bool Utf8Gecerli(std::string_view s);
// Number of Unicode code points (each invalid byte counts as one).
std::size_t KodNoktasiSayisi(std::string_view s);
// The text with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD (one per
// byte, so the number of code points stays that of KodNoktasiSayisi).
std::string Utf8Onar(std::string_view s);
// The value in double quotes, with backslash escapes for '"', '\\' and non-printable characters
// (\n, \t, \r, \a, \b, \f, \v, \xNN, \uNNNN, \UNNNNNNNN), printable Unicode kept as it is.
std::string Tirnakla(std::string_view s);
// Surrounding white space removed: ASCII blanks and control spaces, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
std::string_view Kirp(std::string_view s);

}  // namespace yorvel
