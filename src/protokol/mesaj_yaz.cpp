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

void AdYaz(std::string& c, std::string_view ad) {
  c.append(",\"").append(ad).append("\":");
}

Hata UyeYaz(std::string& c, std::string_view ad, const std::string& s, bool atla) {
  if (atla && s.empty()) return {};
  AdYaz(c, ad);
  json::MetinYaz(c, s);
  return {};
}
Hata UyeYaz(std::string& c, std::string_view ad, bool b, bool atla) {
  if (atla && !b) return {};
  AdYaz(c, ad);
  c.append(b ? "true" : "false");
  return {};
}
Hata UyeYaz(std::string& c, std::string_view ad, std::int64_t n, bool atla) {
  if (atla && n == 0) return {};
  AdYaz(c, ad);
  json::TamYaz(c, n);
  return {};
}
Hata UyeYaz(std::string& c, std::string_view ad, const std::optional<std::vector<std::string>>& l, bool) {
  AdYaz(c, ad);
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
Hata UyeYaz(std::string& c, std::string_view ad, const Harita& h, bool atla) {
  if (atla && h.empty()) return {};
  AdYaz(c, ad);
  return json::HaritaYaz(c, h);
}

std::size_t Tahmin(const std::string& s) { return s.size() + 2; }
std::size_t Tahmin(bool) { return 5; }
std::size_t Tahmin(std::int64_t) { return 20; }
std::size_t Tahmin(const std::optional<std::vector<std::string>>& l) {
  std::size_t t = 4;
  if (l) {
    for (const auto& s : *l) t += s.size() + 3;
  }
  return t;
}
std::size_t Tahmin(const Harita& h) { return json::TahminiBoyut(h); }

template <class R>
Beklenen<std::string> KayitYaz(const R& r) {
  std::size_t boyut = 32;
  std::apply([&](const auto&... a) { ((boyut += a.ad.size() + 4 + Tahmin(r.*(a.uye))), ...); },
             ic::Alanlar<R>::hepsi);
  std::string c;
  c.reserve(boyut);
  c.append("{\"tip\":");
  json::MetinYaz(c, r.MesajTipi());
  Hata h;
  std::apply([&](const auto&... a) { ((h = h ? h : UyeYaz(c, a.ad, r.*(a.uye), a.bosIseAtla)), ...); },
             ic::Alanlar<R>::hepsi);
  if (h) return h;
  c.push_back('}');
  return c;
}

template <class... T>
Beklenen<std::string> TureGoreYaz(const Mesaj& m, Turler<T...>) {
  std::optional<Beklenen<std::string>> sonuc;
  ((sonuc || !dynamic_cast<const T*>(&m) ? void() : void(sonuc.emplace(KayitYaz(static_cast<const T&>(m))))), ...);
  if (!sonuc) return Hata::Yeni("json: protokolde olmayan bir kayıt türü");
  return std::move(*sonuc);
}

}  // namespace

Beklenen<std::string> Paketle(const protokol::Mesaj* mesaj) {
  if (mesaj == nullptr) return Hata::Yeni("protokol: nil mesaj");
  const std::string onek = "protokol: " + std::string(mesaj->MesajTipi()) + " paketlenemedi: ";
  if (Hata h = mesaj->Dogrula()) return Hata::Sar(onek, h);
  auto sonuc = TureGoreYaz(*mesaj, Kayitlar{});
  if (!sonuc) return Hata::Sar(onek, sonuc.hata());
  return sonuc;
}

}  // namespace yorvel::protokol
