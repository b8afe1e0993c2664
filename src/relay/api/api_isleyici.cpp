#include "relay/api/api_isleyici.h"

#include <openssl/crypto.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <string_view>

#include "relay/api/katalog_json.h"
#include "relay/cekirdek/json.h"
#include "relay/hesap/giris.h"
#include "relay/hesap/kisisel_jeton.h"
#include "relay/konsol/konsol.h"

namespace yorvel::relay {
namespace {

using Yazici = rapidjson::Writer<rapidjson::StringBuffer>;

void metin(Yazici& w, const char* anahtar, const std::string& s) {
  w.Key(anahtar);
  w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
}

ApiCevap hata(int durum, const std::string& mesaj) {
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  metin(w, "hata", mesaj);
  w.EndObject();
  return {durum, b.GetString()};
}

ApiCevap hataCevabi(const Hata& h) {
  int durum = 400;
  if (h.Iceriyor(ErrCihazYok()) || h.Iceriyor(ErrOturumYok())) durum = 404;
  if (h.Iceriyor(ErrIstekBekliyor()) || h.Iceriyor(ErrOturumKabulsuz())) durum = 409;
  if (h.Iceriyor(ErrKomutListedeYok())) durum = 403;
  return hata(durum, h.Metin());
}

ApiCevap tekAlan(const char* anahtar, const std::string& deger) {
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  metin(w, anahtar, deger);
  w.EndObject();
  return {200, b.GetString()};
}

// The body as a JSON object, or the error response.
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

// The value of `ad` in a query text "a=1&b=2" (no escapes are needed for numbers).
std::uint64_t sorguSayisi(const std::string& sorgu, std::string_view ad, std::uint64_t varsayilan) {
  std::string_view s(sorgu);
  while (!s.empty()) {
    std::string_view parca = s.substr(0, s.find('&'));
    s.remove_prefix(std::min(s.size(), parca.size() + 1));
    if (parca.size() > ad.size() && parca.substr(0, ad.size()) == ad && parca[ad.size()] == '=') {
      std::string_view deger = parca.substr(ad.size() + 1);
      std::uint64_t n = 0;
      auto [p, ec] = std::from_chars(deger.data(), deger.data() + deger.size(), n);
      if (ec == std::errc() && p == deger.data() + deger.size()) return n;
    }
  }
  return varsayilan;
}

// The value of cookie `ad` in a Cookie header ("a=1; b=2"), or empty.
std::string cerezDegeri(std::string_view baslik, std::string_view ad) {
  while (!baslik.empty()) {
    std::string_view parca = baslik.substr(0, baslik.find(';'));
    baslik.remove_prefix(std::min(baslik.size(), parca.size() + 1));
    while (!parca.empty() && parca.front() == ' ') parca.remove_prefix(1);
    if (parca.size() > ad.size() && parca.substr(0, ad.size()) == ad && parca[ad.size()] == '=') {
      return std::string(parca.substr(ad.size() + 1));
    }
  }
  return {};
}

std::string oturumCerezi(const std::string& deger, std::chrono::seconds omur, bool tls) {
  std::string c = std::string(kOturumCerezi) + "=" + deger + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                  std::to_string(omur.count());
  if (tls) c += "; Secure";
  return c;
}

}  // namespace

ApiCevap ApiIsleyici::giris(const ApiIstek& istek) {
  if (!yetki_.sinir || !yetki_.cerezler || !yetki_.operatorler) return hata(404, "relay: bu API'de giriş yok");
  auto d = nesneOku(istek.govde);
  if (!d) return hataCevabi(d.hata());
  hesap::GirisBilgisi b{metinAlani(*d, "ad"), metinAlani(*d, "parola"), metinAlani(*d, "totp"), istek.adres};
  auto kim = hesap::GirisYap(*yetki_.operatorler, *yetki_.sinir, *yetki_.saat, b);
  if (!kim) {
    if (kim.hata().Iceriyor(hesap::ErrGirisBasarisiz())) return hata(401, kim.hata().Metin());
    if (kim.hata().Iceriyor(hesap::ErrGirisBekle())) return hata(429, kim.hata().Metin());
    return hata(500, "relay: giriş denetlenemedi");
  }
  auto c = yetki_.cerezler->Ac(kim->ad);
  if (!c) return hata(500, "relay: oturum açılamadı");
  rapidjson::StringBuffer tampon;
  Yazici w(tampon);
  w.StartObject();
  metin(w, "operator", kim->ad);
  metin(w, "gorunen_ad", kim->gorunenAd);
  metin(w, "rol", hesap::RolAdi(kim->rol));
  metin(w, "csrf", c->csrf);
  w.EndObject();
  ApiCevap cevap(200, tampon.GetString());
  cevap.basliklar.emplace_back("Set-Cookie", oturumCerezi(c->cerez, std::chrono::hours(8), istek.tls));
  cevap.tanindi = true;
  return cevap;
}

ApiCevap ApiIsleyici::cikis(const ApiIstek& istek) {
  const std::string cerez = cerezDegeri(istek.cerez, kOturumCerezi);
  // Only a cookie session ends here; a bearer token is revoked on the relay's host.
  if (!istek.yetki.empty() || cerez.empty() || !yetki_.cerezler) return hata(400, "relay: çerez oturumu yok");
  yetki_.cerezler->Kapat(cerez);
  ApiCevap cevap = tekAlan("cikis", "tamam");
  cevap.basliklar.emplace_back("Set-Cookie", oturumCerezi("", std::chrono::seconds(0), istek.tls));
  return cevap;
}

std::optional<ApiKimlik> ApiIsleyici::Tani(const std::string& yetki, const std::string& adres) {
  constexpr std::string_view kOnek = "Bearer ";
  if (yetki.size() <= kOnek.size() || std::string_view(yetki).substr(0, kOnek.size()) != kOnek) return std::nullopt;
  const std::string_view sunulan = std::string_view(yetki).substr(kOnek.size());
  if (hesap::JetonBicimli(sunulan)) {
    if (!yetki_.operatorler) return std::nullopt;
    auto sahip = yetki_.operatorler->JetonBul(hesap::JetonOzetle(sunulan));
    if (!sahip || !*sahip) return std::nullopt;
    if (hesap::JetonDogrula(sunulan, (*sahip)->jeton, yetki_.saat->DuvarSimdi())) return std::nullopt;
    // A token whose first use cannot be recorded is not used: the audit log would miss it.
    if ((*sahip)->kullanilmadi && yetki_.operatorler->JetonKullanildi((*sahip)->jeton.ozet, adres)) {
      return std::nullopt;
    }
    return ApiKimlik{(*sahip)->operatorAdi, (*sahip)->rol};
  }
  const std::string& ortak = yetki_.gelistirmeJetonu;
  if (ortak.empty() || sunulan.size() != ortak.size() ||
      CRYPTO_memcmp(sunulan.data(), ortak.data(), ortak.size()) != 0) {
    return std::nullopt;
  }
  return ApiKimlik{kGelistirmeOperatoru, hesap::Rol::yonetici};
}

std::optional<ApiKimlik> ApiIsleyici::Tani(const ApiIstek& istek) {
  if (!istek.yetki.empty()) return Tani(istek.yetki, istek.adres);
  if (!yetki_.cerezler || !yetki_.operatorler) return std::nullopt;
  const std::string cerez = cerezDegeri(istek.cerez, kOturumCerezi);
  if (cerez.empty()) return std::nullopt;
  auto ad = yetki_.cerezler->Bul(cerez);
  if (!ad) return std::nullopt;
  // A cookie is sent by the browser on its own: a state-changing call must prove it comes from the console.
  if (istek.yontem != "GET" && !yetki_.cerezler->CsrfDogru(cerez, istek.csrf)) return std::nullopt;
  // The role is read afresh: a removed operator or a changed role takes effect on the next call.
  auto op = yetki_.operatorler->Bul(*ad);
  if (!op || !*op) return std::nullopt;
  return ApiKimlik{(*op)->ad, (*op)->rol};
}

std::optional<ApiKimlik> ApiIsleyici::HalaYetkili(const ApiIstek& istek) {
  std::optional<ApiKimlik> kim;
  if (!istek.yetki.empty()) {
    kim = Tani(istek.yetki, istek.adres);
  } else if (yetki_.cerezler && yetki_.operatorler) {
    if (auto ad = yetki_.cerezler->Canli(cerezDegeri(istek.cerez, kOturumCerezi))) {
      if (auto op = yetki_.operatorler->Bul(*ad); op && *op) kim = ApiKimlik{(*op)->ad, (*op)->rol};
    }
  }
  if (!kim || !hesap::Izinli(kim->rol, hesap::Eylem::sonucOku, hesap::Sahiplik::baskasinin)) return std::nullopt;
  return kim;
}

std::vector<Olay> ApiIsleyici::AkisOlaylari(const ApiKimlik& kim, std::vector<Olay> olaylar) {
  // The one place the stream's events are chosen for their reader: the stream is the yonetici's only
  // (as /v1/olaylar is) until the per-caller filter of /v1/olaylar is called here as well.
  (void)kim;
  return olaylar;
}

ApiCevap ApiIsleyici::Isle(const ApiIstek& istek) {
  std::string yol = istek.hedef.substr(0, istek.hedef.find('?'));
  std::string sorgu = yol.size() < istek.hedef.size() ? istek.hedef.substr(yol.size() + 1) : "";
  if (istek.yontem == "POST" && yol == "/v1/giris") return giris(istek);
  // The console's own files are public: what they show comes from the API, behind its login.
  if (istek.yontem == "GET" && yol.rfind("/v1/", 0) != 0) return konsol(yol);
  const std::optional<ApiKimlik> kim = Tani(istek);
  if (!kim) return hata(401, "relay: yetkisiz");
  ApiCevap c = rota(istek, *kim, yol, sorgu);
  c.tanindi = true;
  return c;
}

ApiCevap ApiIsleyici::rota(const ApiIstek& istek, const ApiKimlik& kim, const std::string& yol,
                           const std::string& sorgu) {
  if (istek.yontem == "POST" && yol == "/v1/cikis") return cikis(istek);
  using hesap::Eylem;
  struct Rota {
    const char* yontem;
    const char* yol;
    Eylem eylem;
    std::function<ApiCevap()> isle;
  };
  const Rota rotalar[] = {
      {"GET", "/v1/cihazlar", Eylem::cihazlariGor, [&] { return cihazlar(); }},
      {"GET", "/v1/durum", Eylem::cihazlariGor, [&] { return durum(); }},
      {"GET", "/v1/olaylar", Eylem::sonucOku, [&] { return olaylar(sorgu); }},
      {"GET", "/v1/akis", Eylem::sonucOku, [&] { return akis(istek, sorgu); }},
      {"GET", "/v1/katalog", Eylem::cihazlariGor, [&] { return katalog(); }},
      {"POST", "/v1/istek", Eylem::istekGonder, [&] { return istekGonder(istek.govde); }},
      {"POST", "/v1/komut", Eylem::komutGonder, [&] { return komutGonder(istek.govde); }},
      {"POST", "/v1/kapat", Eylem::komutGonder, [&] { return kapat(istek.govde); }},
  };
  for (const Rota& r : rotalar) {
    if (istek.yontem != r.yontem || yol != r.yol) continue;
    // Every session's results pass through the event stream: "someone else's" is the safe reading.
    if (!hesap::Izinli(kim.rol, r.eylem, hesap::Sahiplik::baskasinin)) {
      return hata(403, std::string("relay: rol ") + hesap::RolAdi(kim.rol) + " bunu yapamaz");
    }
    return r.isle();
  }
  return hata(404, "relay: bilinmeyen adres " + istek.yontem + " " + yol);
}

ApiCevap ApiIsleyici::cihazlar() {
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  w.Key("cihazlar");
  w.StartArray();
  for (const CihazBilgisi& c : relay_.Cihazlar()) {
    w.StartObject();
    metin(w, "kod", c.kod);
    metin(w, "takma_ad", c.takmaAd);
    metin(w, "ad", c.ad);
    metin(w, "platform", c.platform);
    metin(w, "surum", c.surum);
    w.Key("yetenekler");
    w.StartArray();
    for (const std::string& y : c.yetenekler) w.String(y.c_str(), static_cast<rapidjson::SizeType>(y.size()));
    w.EndArray();
    w.Key("ui");
    w.Bool(c.ui);
    metin(w, "baglandi", ZamanMetni(c.baglandi));
    metin(w, "oturum", c.aktifOturum);
    metin(w, "bekleyen", c.bekleyenOturum);
    metin(w, "durum", !c.aktifOturum.empty() ? "oturumda" : !c.bekleyenOturum.empty() ? "onay_bekliyor" : "bagli");
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return {200, b.GetString()};
}

ApiCevap ApiIsleyici::istekGonder(const std::string& govde) {
  auto d = nesneOku(govde);
  if (!d) return hataCevabi(d.hata());
  IstekTalebi t;
  t.hedef = metinAlani(*d, "hedef");
  t.metin = metinAlani(*d, "metin");
  const rapidjson::Value* komutlar = Uye(*d, "komutlar");
  if (komutlar != nullptr && komutlar->IsArray()) {
    for (const auto& k : komutlar->GetArray()) {
      if (!k.IsString()) return hata(400, "relay: komutlar metin listesi olmalı");
      t.komutlar.emplace_back(k.GetString(), k.GetStringLength());
    }
  }
  if (const rapidjson::Value* sure = Uye(*d, "sure")) {
    if (!sure->IsInt64()) return hata(400, "relay: sure tam sayı olmalı");
    t.sureSn = sure->GetInt64();
  }
  auto id = relay_.IstekGonder(t);
  if (!id) return hataCevabi(id.hata());
  return tekAlan("oturum", *id);
}

ApiCevap ApiIsleyici::komutGonder(const std::string& govde) {
  auto d = nesneOku(govde);
  if (!d) return hataCevabi(d.hata());
  protokol::Harita parametreler;
  const rapidjson::Value* p = Uye(*d, "parametreler");
  if (p != nullptr && !p->IsNull()) {
    if (!p->IsObject()) return hata(400, "relay: parametreler bir JSON nesnesi olmalı");
    parametreler = *DegerYap(*p).Nesne();
  }
  auto id = relay_.KomutGonder(metinAlani(*d, "oturum"), metinAlani(*d, "komut"), std::move(parametreler));
  if (!id) return hataCevabi(id.hata());
  return tekAlan("komut_id", *id);
}

ApiCevap ApiIsleyici::kapat(const std::string& govde) {
  auto d = nesneOku(govde);
  if (!d) return hataCevabi(d.hata());
  std::string oturum = metinAlani(*d, "oturum");
  if (Hata h = relay_.OturumKapat(oturum)) return hataCevabi(h);
  return tekAlan("oturum", oturum);
}

ApiCevap ApiIsleyici::olaylar(const std::string& sorgu) {
  std::uint64_t sonra = sorguSayisi(sorgu, "sonra", 0);
  std::uint64_t bekle = std::min<std::uint64_t>(sorguSayisi(sorgu, "bekle", 0), 30);
  auto okunan = relay_.Olaylar().Oku(sonra, std::chrono::seconds(bekle));
  const auto& liste = okunan.olaylar;
  std::string govde = "{\"olaylar\":[";
  std::uint64_t son = sonra;
  for (std::size_t i = 0; i < liste.size(); ++i) {
    if (i != 0) govde += ',';
    govde += liste[i].json;
    son = liste[i].no;
  }
  govde += "],\"son\":" + std::to_string(son) + ",\"kayip\":" + std::to_string(okunan.kayip) + "}";
  return {200, std::move(govde)};
}

ApiCevap ApiIsleyici::akis(const ApiIstek& istek, const std::string& sorgu) {
  ApiCevap c(200);
  c.akis = true;
  c.tur = "text/event-stream; charset=utf-8";
  // A browser that reconnects by itself names the last event it saw.
  std::uint64_t son = 0;
  const std::string_view s = istek.sonOlay;
  if (auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), son); ec != std::errc() || p != s.data() + s.size()) {
    son = sorguSayisi(sorgu, "sonra", 0);
  }
  c.akisSonra = son;
  return c;
}

ApiCevap ApiIsleyici::katalog() { return {200, KatalogJson()}; }

ApiCevap ApiIsleyici::konsol(const std::string& yol) {
  auto d = konsol::DosyaBul(yol);
  ApiCevap c = d ? ApiCevap(200, std::string(d->icerik)) : hata(404, "relay: bilinmeyen adres GET " + yol);
  if (d) c.tur = std::string(d->tur);
  for (const auto& [ad, deger] : konsol::GuvenlikBasliklari()) c.basliklar.emplace_back(ad, deger);
  return c;
}

ApiCevap ApiIsleyici::durum() {
  const WsDurumu d = sunucuDurumu_ ? sunucuDurumu_() : WsDurumu{};
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  w.Key("cihaz");
  w.Uint64(relay_.Cihazlar().size());
  w.Key("baglanti");
  w.Uint64(d.baglanti);
  w.Key("kayitsiz");
  w.Uint64(d.kayitsiz);
  w.Key("okuma_bayti");
  w.Int64(d.okumaBayti);
  w.EndObject();
  return {200, b.GetString()};
}

}  // namespace yorvel::relay
