// What the API handler's files share: JSON answers and refusals, the body's JSON, a query's values.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/api/api_isleyici.h"
#include "temel/beklenen.h"

namespace yorvel::relay {

using Yazici = rapidjson::Writer<rapidjson::StringBuffer>;

void metin(Yazici& w, const char* anahtar, std::string_view s);
// "anahtar": [the texts, in order].
void metinDizisi(Yazici& w, const char* anahtar, const std::vector<std::string>& dizi);
// {"hata": mesaj} with the status.
ApiCevap hata(int durum, const std::string& mesaj);
// The body as a JSON object.
Beklenen<rapidjson::Document> nesneOku(const std::string& govde);
// A text member, empty when missing or of another kind.
std::string metinAlani(const rapidjson::Value& d, const char* ad);
// The value of `ad` in a query "a=1&b=x%3Ay" with its %XX and '+' decoded; none when absent, and an
// error when its escapes are malformed.
Beklenen<std::optional<std::string>> sorguDegeri(std::string_view sorgu, std::string_view ad);

}  // namespace yorvel::relay
