// JSON helpers of the relay: reading a whole document strictly, and turning JSON objects into the
// protocol's parameter maps.
#pragma once

#include <rapidjson/document.h>

#include <string_view>

#include "protokol/deger.h"
#include "temel/beklenen.h"
#include "temel/hata.h"

namespace yorvel::relay {

// Nesting deeper than this is refused before anything is built.
inline constexpr int kEnDerinJson = 64;

// Exactly one JSON value in valid UTF-8 (no NUL bytes, nothing after it, at most kEnDerinJson
// levels deep) into `belge`. Parsing does not recurse.
Hata JsonOku(std::string_view metin, rapidjson::Document& belge);
// The member `ad` of the object `v`; nullptr when it is missing or `v` is not an object.
const rapidjson::Value* Uye(const rapidjson::Value& v, const char* ad);
// Any JSON value as a protocol value: numbers become 64-bit floats, as on the wire.
protokol::Deger DegerYap(const rapidjson::Value& v);
// A JSON object text (or the empty text, meaning no parameters) as a parameter map.
Beklenen<protokol::Harita> HaritaCoz(std::string_view metin);

}  // namespace yorvel::relay
