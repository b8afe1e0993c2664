/*
 * Builds the API's JSON answers with a rapidjson writer, reads a request body that must be a JSON
 * object, and pulls one decoded value out of a URL query string. hata wraps a message as {"hata":
 * ...} with the given status. metinAlani turns a missing member and a non-text member into the
 * same empty string, so callers cannot tell either apart from an empty text.
 */
#include "relay/api/istek_cevap.h"

#include "relay/cekirdek/json.h"

namespace yorvel::relay {
namespace {

// Maps one hex digit of either case to 0..15 and anything else to -1, which sorguDegeri reads as a
// malformed escape.
int onaltilikDeger(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void metin(Yazici& w, const char* anahtar, std::string_view s) {
  w.Key(anahtar);
  w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}

void metinDizisi(Yazici& w, const char* anahtar, const std::vector<std::string>& dizi) {
  w.Key(anahtar);
  w.StartArray();
  for (const std::string& s : dizi) w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
  w.EndArray();
}

ApiCevap hata(int durum, const std::string& mesaj) {
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  metin(w, "hata", mesaj);
  w.EndObject();
  return {durum, b.GetString()};
}

Beklenen<rapidjson::Document> nesneOku(const std::string& govde) {
  rapidjson::Document d;
  if (Hata h = JsonOku(govde, d)) return h;
  if (!d.IsObject()) return Hata::Yeni("relay: gövde bir JSON nesnesi olmalı");
  return d;
}

std::string metinAlani(const rapidjson::Value& d, const char* ad) {
  const rapidjson::Value* v = Uye(d, ad);
  if (v == nullptr || !v->IsString()) return {};
  return std::string(v->GetString(), v->GetStringLength());
}

Beklenen<std::optional<std::string>> sorguDegeri(std::string_view sorgu, std::string_view ad) {
  while (!sorgu.empty()) {
    std::string_view parca = sorgu.substr(0, sorgu.find('&'));
    // Drops this pair and its '&'; the min keeps the last pair, which has no '&', from removing
    // past the end of the text.
    sorgu.remove_prefix(std::min(sorgu.size(), parca.size() + 1));
    // The pair must start with the name followed at once by '=', so with ad "id" the pairs "idx=1"
    // and a bare "id" are skipped; the first matching pair wins and later ones are never read.
    if (parca.size() < ad.size() + 1 || parca.substr(0, ad.size()) != ad || parca[ad.size()] != '=') continue;
    std::string deger;
    for (std::size_t i = ad.size() + 1; i < parca.size(); ++i) {
      char c = parca[i];
      if (c == '+') {
        deger += ' ';
      } else if (c == '%') {
        // Both hex digits must lie inside the pair: "%4" at the end gives a = -1 and so an error,
        // while "%41" gives 4*16+1 = 65.
        const int a = i + 2 < parca.size() ? onaltilikDeger(parca[i + 1]) : -1;
        const int b = a >= 0 ? onaltilikDeger(parca[i + 2]) : -1;
        if (b < 0) return Hata::Yeni("relay: sorguda bozuk kaçış: " + std::string(ad));
        deger += static_cast<char>(a * 16 + b);
        i += 2;
      } else {
        deger += c;
      }
    }
    return std::optional<std::string>(std::move(deger));
  }
  return std::optional<std::string>();
}

}  // namespace yorvel::relay
