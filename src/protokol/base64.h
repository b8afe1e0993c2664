// Strict standard base64 (RFC 4648 section 4, "=" padding, no white space, zero pad bits).
#pragma once

#include <string>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::protokol {

std::string Base64Kodla(BaytGorunum veri);
// Fails on anything that is not exactly standard padded base64.
Beklenen<Baytlar> Base64Coz(std::string_view metin);
// Whether Base64Coz would succeed, without building the bytes; `uzunluk` gets the decoded size.
bool Base64Gecerli(std::string_view metin, std::size_t* uzunluk = nullptr);

}  // namespace yorvel::protokol
