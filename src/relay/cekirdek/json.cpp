/*
 * Reads JSON in two passes. A counting pass builds nothing and stops at excessive nesting; then a
 * full parse fills the document, and its syntax errors are reported with their offset. Values then
 * turn recursively into protocol values and maps.
 */
#include "relay/cekirdek/json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/reader.h>

#include <cstring>

namespace yorvel::relay {
namespace {

// Iterative parsing keeps the parser's stack on the heap instead of recursing; encoding validation
// refuses invalid UTF-8.
constexpr unsigned kOkumaBayraklari = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

// A first pass without building anything: it stops at the first level past kEnDerinJson.
struct DerinlikSayaci : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DerinlikSayaci> {
  int derinlik = 0;
  bool asildi = false;
  bool Default() { return true; }
  bool StartObject() { return ac(); }
  bool StartArray() { return ac(); }
  bool EndObject(rapidjson::SizeType) { return kapa(); }
  bool EndArray(rapidjson::SizeType) { return kapa(); }
  bool ac() {
    // Returning false stops the reader at once: with a limit of 64, the 65th nested opening sets
    // asildi and ends the pass.
    asildi = ++derinlik > kEnDerinJson;
    return !asildi;
  }
  bool kapa() {
    --derinlik;
    return true;
  }
};

}  // namespace

Hata JsonOku(std::string_view metin, rapidjson::Document& belge) {
  if (std::memchr(metin.data(), '\0', metin.size()) != nullptr) {
    return Hata::Yeni("relay: JSON NUL baytı içeriyor");
  }
  // Both passes keep their stack on the heap; the depth check keeps the values built (and the
  // recursion that copies and frees them) shallow.
  rapidjson::MemoryStream akis(metin.data(), metin.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> girdi(akis);
  rapidjson::Reader okuyucu;
  DerinlikSayaci sayac;
  okuyucu.Parse<kOkumaBayraklari>(girdi, sayac);
  // Only the depth is judged from the first pass; if it stopped on bad syntax, the second parse
  // fails the same way and reports it.
  if (sayac.asildi) {
    return Hata::Yeni("relay: JSON iç içe geçme çok derin (en çok " + std::to_string(kEnDerinJson) + " düzey)");
  }
  belge.Parse<kOkumaBayraklari>(metin.data(), metin.size());
  if (belge.HasParseError()) {
    return Hata::Yeni(std::string("relay: JSON okunamadı (konum ") +
                      std::to_string(belge.GetErrorOffset()) +
                      "): " + rapidjson::GetParseError_En(belge.GetParseError()));
  }
  return {};
}

const rapidjson::Value* Uye(const rapidjson::Value& v, const char* ad) {
  if (!v.IsObject()) return nullptr;
  auto it = v.FindMember(ad);  // on a const value: the iterators compare without ambiguity
  return it == v.MemberEnd() ? nullptr : &it->value;
}

protokol::Deger DegerYap(const rapidjson::Value& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType:
      return protokol::Deger();
    case rapidjson::kFalseType:
      return protokol::Deger(false);
    case rapidjson::kTrueType:
      return protokol::Deger(true);
    case rapidjson::kNumberType:
      // Integers past 2^53 lose precision, e.g. 9007199254740993 becomes 9007199254740992.
      return protokol::Deger(v.GetDouble());
    case rapidjson::kStringType:
      return protokol::Deger(std::string(v.GetString(), v.GetStringLength()));
    case rapidjson::kArrayType: {
      protokol::Liste l;
      for (const auto& e : v.GetArray()) l.push_back(DegerYap(e));
      return protokol::Deger(std::move(l));
    }
    case rapidjson::kObjectType: {
      protokol::Harita h;
      for (const auto& m : v.GetObject()) {
        // A repeated key keeps its last value, since each one overwrites the map entry.
        h[std::string(m.name.GetString(), m.name.GetStringLength())] = DegerYap(m.value);
      }
      return protokol::Deger(std::move(h));
    }
  }
  return protokol::Deger();
}

Beklenen<protokol::Harita> HaritaCoz(std::string_view metin) {
  // The empty text yields an empty map, not a parse error.
  if (metin.empty()) return protokol::Harita{};
  rapidjson::Document belge;
  if (Hata h = JsonOku(metin, belge)) return h;
  if (!belge.IsObject()) return Hata::Yeni("relay: parametreler bir JSON nesnesi olmalı");
  // The check above makes the document an object, so DegerYap yields a map value here.
  return *DegerYap(belge).Nesne();
}

}  // namespace yorvel::relay
