// Encoding of records: the envelope's tag first, then the record's members in wire order.
#include <optional>
#include <tuple>

#include "protokol/alanlar.h"
#include "protokol/json_yaz.h"
#include "protokol/mesaj.h"

namespace yorvel::protokol {
namespace {

using ic::Kayitlar;
using ic::Turler;

// Every member, including the first, is written with a leading comma. This works because kayitYaz
// always writes the tip member first.
void adYaz(std::string& c, std::string_view ad) {
  c.append(",\"").append(ad).append("\":");
}

Hata uyeYaz(std::string& c, std::string_view ad, const std::string& s, bool atla) {
  // With atla set, each type's zero value (empty text, false, 0, empty map) leaves the member out
  // entirely.
  if (atla && s.empty()) return {};
  adYaz(c, ad);
  json::MetinYaz(c, s);
  return {};
}
Hata uyeYaz(std::string& c, std::string_view ad, bool b, bool atla) {
  if (atla && !b) return {};
  adYaz(c, ad);
  c.append(b ? "true" : "false");
  return {};
}
Hata uyeYaz(std::string& c, std::string_view ad, std::int64_t n, bool atla) {
  if (atla && n == 0) return {};
  adYaz(c, ad);
  json::TamYaz(c, n);
  return {};
}
// The atla flag is ignored here: an absent list is always written as null, and an empty one as [].
Hata uyeYaz(std::string& c, std::string_view ad, const std::optional<std::vector<std::string>>& l, bool) {
  adYaz(c, ad);
  if (!l) {
    c.append("null");
    return {};
  }
  c.push_back('[');
  for (std::size_t i = 0; i < l->size(); ++i) {
    if (i != 0) c.push_back(',');
    json::MetinYaz(c, (*l)[i]);
  }
  c.push_back(']');
  return {};
}
Hata uyeYaz(std::string& c, std::string_view ad, const Harita& h, bool atla) {
  if (atla && h.empty()) return {};
  adYaz(c, ad);
  return json::HaritaYaz(c, h);
}

// These sizes only feed the reserve in kayitYaz, and escaping may exceed them. 5 is the length of
// "false", and 20 is the length of the longest int64, "-9223372036854775808".
std::size_t tahmin(const std::string& s) { return s.size() + 2; }
std::size_t tahmin(bool) { return 5; }
std::size_t tahmin(std::int64_t) { return 20; }
std::size_t tahmin(const std::optional<std::vector<std::string>>& l) {
  // 4 covers "null" or the two brackets; each element adds its two quotes and a comma.
  std::size_t t = 4;
  if (l) {
    for (const auto& s : *l) t += s.size() + 3;
  }
  return t;
}
std::size_t tahmin(const Harita& h) { return json::TahminiBoyut(h); }

template <class R>
Beklenen<std::string> kayitYaz(const R& r) {
  // For each member, the estimate adds the name plus 4 (the comma, two quotes and the colon), then
  // the value's estimate.
  std::size_t boyut = 32;
  std::apply([&](const auto&... a) { ((boyut += a.ad.size() + 4 + tahmin(r.*(a.uye))), ...); },
             ic::Alanlar<R>::hepsi);
  std::string c;
  c.reserve(boyut);
  c.append("{\"tip\":");
  json::MetinYaz(c, r.MesajTipi());
  Hata h;
  // Once a member fails, h stays set and the remaining members are not written; the partly built
  // buffer is then dropped.
  std::apply([&](const auto&... a) { ((h = h ? h : uyeYaz(c, a.ad, r.*(a.uye), a.bosIseAtla)), ...); },
             ic::Alanlar<R>::hepsi);
  if (h) return h;
  c.push_back('}');
  return c;
}

template <class... T>
Beklenen<std::string> tureGoreYaz(const Mesaj& m, Turler<T...>) {
  std::optional<Beklenen<std::string>> sonuc;
  ((sonuc || !dynamic_cast<const T*>(&m) ? void() : void(sonuc.emplace(kayitYaz(static_cast<const T&>(m))))), ...);
  if (!sonuc) return Hata::Yeni("json: protokolde olmayan bir kayıt türü");
  return std::move(*sonuc);
}

}  // namespace

Beklenen<std::string> Paketle(const protokol::Mesaj* mesaj) {
  if (mesaj == nullptr) return Hata::Yeni("protokol: nil mesaj");
  const std::string onek = "protokol: " + std::string(mesaj->MesajTipi()) + " paketlenemedi: ";
  // Records are validated before encoding, so an invalid record produces no bytes.
  if (Hata h = mesaj->Dogrula()) return Hata::Sar(onek, h);
  auto sonuc = tureGoreYaz(*mesaj, Kayitlar{});
  if (!sonuc) return Hata::Sar(onek, sonuc.hata());
  return sonuc;
}

}  // namespace yorvel::protokol
