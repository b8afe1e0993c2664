/*
 * Turns one operator API request into one response without touching sockets. Isle splits the
 * target into path and query, answers login, health and console files without a caller, then
 * recognises the caller by bearer token or session cookie and hands the request to rota. rota
 * first tries the parameterised and record routes, then a fixed table that checks the caller's
 * role against each route's action and ownership before running its handler. Handlers parse the
 * JSON body, call the relay core and turn its errors into HTTP statuses through hataCevabi. The
 * polling route and the stream both filter events through OlayGorebilir.
 */
#include "relay/api/api_isleyici.h"
#include "relay/api/istek_cevap.h"

#include <openssl/crypto.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <string_view>

#include "protokol/kurallar.h"
#include "relay/api/katalog_json.h"
#include "relay/api/metrikler.h"
#include "relay/cekirdek/json.h"
#include "relay/hesap/giris.h"
#include "relay/hesap/kisisel_jeton.h"
#include "relay/konsol/konsol.h"
#include "temel/metin.h"

namespace yorvel::relay {
namespace {

// The checks run in order and a later match overwrites an earlier one, so an error that contains
// both a not-found and an ownership error ends as 403; an error matching none stays 400.
ApiCevap hataCevabi(const Hata& h) {
  int durum = 400;
  if (h.Iceriyor(ErrCihazYok()) || h.Iceriyor(ErrOturumYok())) durum = 404;
  if (h.Iceriyor(ErrIstekBekliyor()) || h.Iceriyor(ErrOturumKabulsuz())) durum = 409;
  if (h.Iceriyor(ErrKomutListedeYok()) || h.Iceriyor(ErrOturumBaskasinin())) durum = 403;
  return hata(durum, h.Metin());
}

// For example ("oturum", "abc") gives 200 with {"oturum":"abc"}.
ApiCevap tekAlan(const char* anahtar, const std::string& deger) {
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  metin(w, anahtar, deger);
  w.EndObject();
  return {200, b.GetString()};
}

// The value of `ad` in a query text "a=1&b=2" (no escapes are needed for numbers).
std::uint64_t sorguSayisi(const std::string& sorgu, std::string_view ad, std::uint64_t varsayilan) {
  // Pieces are taken between '&' signs and the first one whose name matches and whose whole value
  // parses as unsigned wins. For "bekle=5x&bekle=7" the first fails the full-length check and 7 is
  // returned; negative, empty or overflowing values also fall through to `varsayilan`.
  std::string_view s(sorgu);
  while (!s.empty()) {
    std::string_view parca = s.substr(0, s.find('&'));
    // The min covers the last piece, which has no '&' after it, so size + 1 would run past the
    // end.
    s.remove_prefix(std::min(s.size(), parca.size() + 1));
    // Requiring '=' right after the name keeps "sonraki=3" from matching "sonra".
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
  // Spaces after each ';' are trimmed; the first matching cookie wins and its value is returned as
  // written, without unquoting.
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

// Max-Age 0, as cikis sends, makes the browser drop the cookie at once; Secure is added only over
// TLS so a plain loopback console still keeps its cookie.
std::string oturumCerezi(const std::string& deger, std::chrono::seconds omur, bool tls) {
  std::string c = std::string(kOturumCerezi) + "=" + deger + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                  std::to_string(omur.count());
  if (tls) c += "; Secure";
  return c;
}

// The last field says whether the role may send commands to sessions it does not own.
Cagiran cagiran(const ApiKimlik& kim, const ApiIstek& istek) {
  return Cagiran{kim.operatorAdi, kim.gorunenAd, istek.adres,
                 hesap::Izinli(kim.rol, hesap::Eylem::komutGonder, hesap::Sahiplik::baskasinin)};
}

}  // namespace

bool OlayGorebilir(const ApiKimlik& kim, const Olay& olay) {
  using hesap::Eylem;
  using hesap::Sahiplik;
  // Events of no session (devices coming and going) need only cihazlariGor.
  if (olay.oturum.empty()) return hesap::Izinli(kim.rol, Eylem::cihazlariGor);
  // The non-empty check keeps an event without an operator from counting as "own" for a caller
  // whose name is also empty.
  const bool kendi = !olay.operatorAdi.empty() && olay.operatorAdi == kim.operatorAdi;
  return hesap::Izinli(kim.rol, Eylem::sonucOku, kendi ? Sahiplik::kendisinin : Sahiplik::baskasinin);
}

ApiCevap ApiIsleyici::giris(const ApiIstek& istek) {
  // All three pieces are needed; without any of them the login route answers 404 as if absent.
  if (!yetki_.sinir || !yetki_.cerezler || !yetki_.operatorler) return hata(404, "relay: bu API'de giriş yok");
  auto d = nesneOku(istek.govde);
  if (!d) return hataCevabi(d.hata());
  hesap::GirisBilgisi b{metinAlani(*d, "ad"), metinAlani(*d, "parola"), metinAlani(*d, "totp"), istek.adres};
  auto kim = hesap::GirisYap(*yetki_.operatorler, *yetki_.sinir, *yetki_.saat, b);
  if (!kim) {
    // The name tried, never the password or the code.
    const bool bekle = kim.hata().Iceriyor(hesap::ErrGirisBekle());
    // Only the two known login failures are audited and answered 401 or 429; any other error, such
    // as an unreadable store, is 500 with no audit record.
    if (bekle || kim.hata().Iceriyor(hesap::ErrGirisBasarisiz())) {
      // The name is cut to 64 bytes and repaired as UTF-8 before it enters the audit log.
      relay_.Denetle({kSistemOperatoru, istek.adres, "giris-basarisiz", Utf8Onar(protokol::kisalt(b.ad, 64)), "",
                      {{"neden", bekle ? "cok_deneme" : "yanlis"}}});
      return bekle ? hata(429, kim.hata().Metin()) : hata(401, kim.hata().Metin());
    }
    return hata(500, "relay: giriş denetlenemedi");
  }
  relay_.Denetle({kim->ad, istek.adres, "giris-basarili", kim->ad, "", {}});
  // The session keeps the operator's password stamp, which Tani and HalaYetkili compare later to
  // end it after a password change.
  auto c = yetki_.cerezler->Ac(kim->ad, kim->parolaDamgasi);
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
  // The same cookie name Tani reads.
  const std::string cerez = cerezDegeri(istek.cerez, kOturumCerezi);
  // Only a cookie session ends here; a bearer token is revoked on the relay's host.
  if (!istek.yetki.empty() || cerez.empty() || !yetki_.cerezler) return hata(400, "relay: çerez oturumu yok");
  // The audit record is written only if the cookie still names a session; Kapat and the clearing
  // Set-Cookie follow either way.
  if (auto ad = yetki_.cerezler->Bul(cerez)) relay_.Denetle({*ad, istek.adres, "cikis", *ad, "", {}});
  yetki_.cerezler->Kapat(cerez);
  ApiCevap cevap = tekAlan("cikis", "tamam");
  cevap.basliklar.emplace_back("Set-Cookie", oturumCerezi("", std::chrono::seconds(0), istek.tls));
  return cevap;
}

std::optional<ApiKimlik> ApiIsleyici::Tani(const std::string& yetki, const std::string& adres) {
  constexpr std::string_view kOnek = "Bearer ";
  // Needs "Bearer " with at least one character after it.
  if (yetki.size() <= kOnek.size() || std::string_view(yetki).substr(0, kOnek.size()) != kOnek) return std::nullopt;
  const std::string_view sunulan = std::string_view(yetki).substr(kOnek.size());
  // A value shaped like a personal token never falls back to the shared token, even when it is
  // refused.
  if (hesap::JetonBicimli(sunulan)) {
    if (!yetki_.operatorler) return std::nullopt;
    auto sahip = yetki_.operatorler->JetonBul(hesap::JetonOzetle(sunulan));
    // A store error and an unknown digest both leave the caller unrecognised.
    if (!sahip || !*sahip) return std::nullopt;
    // A truthy result from JetonDogrula is a refusal (checked against the clock's wall time).
    if (hesap::JetonDogrula(sunulan, (*sahip)->jeton, yetki_.saat->DuvarSimdi())) return std::nullopt;
    // A token whose first use cannot be recorded is not used: the audit log would miss it.
    if ((*sahip)->kullanilmadi && yetki_.operatorler->JetonKullanildi((*sahip)->jeton.ozet, adres)) {
      return std::nullopt;
    }
    return ApiKimlik{(*sahip)->operatorAdi, (*sahip)->rol, (*sahip)->gorunenAd};
  }
  const std::string& ortak = yetki_.gelistirmeJetonu;
  // The length is checked first and then compared with CRYPTO_memcmp, whose time does not depend
  // on where the bytes differ; an empty shared token refuses every value.
  if (ortak.empty() || sunulan.size() != ortak.size() ||
      CRYPTO_memcmp(sunulan.data(), ortak.data(), ortak.size()) != 0) {
    return std::nullopt;
  }
  return ApiKimlik{kGelistirmeOperatoru, hesap::Rol::yonetici, ""};
}

std::optional<ApiKimlik> ApiIsleyici::Tani(const ApiIstek& istek) {
  // An Authorization header decides alone: a cookie sent alongside an invalid token is not tried.
  if (!istek.yetki.empty()) return Tani(istek.yetki, istek.adres);
  if (!yetki_.cerezler || !yetki_.operatorler) return std::nullopt;
  const std::string cerez = cerezDegeri(istek.cerez, kOturumCerezi);
  if (cerez.empty()) return std::nullopt;
  std::string damga;
  // Bul also fills `damga` with the password stamp recorded at login.
  auto ad = yetki_.cerezler->Bul(cerez, &damga);
  if (!ad) return std::nullopt;
  // A cookie is sent by the browser on its own: a state-changing call must prove it comes from the console.
  if (istek.yontem != "GET" && !yetki_.cerezler->CsrfDogru(cerez, istek.csrf)) return std::nullopt;
  // The role is read afresh: a removed operator or a changed role takes effect on the next call.
  auto op = yetki_.operatorler->Bul(*ad);
  if (!op || !*op) return std::nullopt;
  // A password changed since the login (perhaps on the host's command line, in another process)
  // ends the session.
  if (hesap::ParolaDamgasi((*op)->parolaOzeti) != damga) {
    // Closing the session makes later calls with this cookie fail already at Bul.
    yetki_.cerezler->Kapat(cerez);
    return std::nullopt;
  }
  return ApiKimlik{(*op)->ad, (*op)->rol, (*op)->gorunenAd};
}

// Unlike Tani it checks the cookie with Canli and asks for no CSRF token, since the stream was
// opened by a GET.
std::optional<ApiKimlik> ApiIsleyici::HalaYetkili(const ApiIstek& istek) {
  std::optional<ApiKimlik> kim;
  if (!istek.yetki.empty()) {
    kim = Tani(istek.yetki, istek.adres);
  } else if (yetki_.cerezler && yetki_.operatorler) {
    std::string damga;
    if (auto ad = yetki_.cerezler->Canli(cerezDegeri(istek.cerez, kOturumCerezi), &damga)) {
      auto op = yetki_.operatorler->Bul(*ad);
      // As for any call: a password changed since the login ends the stream too.
      if (op && *op && hesap::ParolaDamgasi((*op)->parolaOzeti) == damga) {
        kim = ApiKimlik{(*op)->ad, (*op)->rol, (*op)->gorunenAd};
      }
    }
  }
  // Both ways must still allow reading results of own sessions; a role that lost that ends the
  // stream.
  if (!kim || !hesap::Izinli(kim->rol, hesap::Eylem::sonucOku, hesap::Sahiplik::kendisinin)) return std::nullopt;
  return kim;
}

std::vector<Olay> ApiIsleyici::AkisOlaylari(const ApiKimlik& kim, std::vector<Olay> olaylar) {
  // The stream's events are chosen for their reader exactly as /v1/olaylar chooses them.
  std::erase_if(olaylar, [&](const Olay& o) { return !OlayGorebilir(kim, o); });
  return olaylar;
}

ApiCevap ApiIsleyici::Isle(const ApiIstek& istek) {
  // For "/v1/olaylar?sonra=5" the path is "/v1/olaylar" and the query "sonra=5"; without '?' the
  // query is empty.
  std::string yol = istek.hedef.substr(0, istek.hedef.find('?'));
  std::string sorgu = yol.size() < istek.hedef.size() ? istek.hedef.substr(yol.size() + 1) : "";
  // The login comes before recognition because it is what creates the caller.
  if (istek.yontem == "POST" && yol == "/v1/giris") return giris(istek);
  // The console's own files are public: what they show comes from the API, behind its login.
  if (istek.yontem == "GET" && yol == "/saglik") return saglik();
  // Every other GET outside /v1/ and /metrikler is treated as a console file, unknown ones
  // included, which 404 without asking for a caller.
  if (istek.yontem == "GET" && yol.rfind("/v1/", 0) != 0 && yol != "/metrikler") return konsol(yol);
  const std::optional<ApiKimlik> kim = Tani(istek);
  if (!kim) return hata(401, "relay: yetkisiz");
  ApiCevap c = rota(istek, *kim, yol, sorgu);
  // Set on every answer once the caller is known, 403 and 404 included.
  c.tanindi = true;
  return c;
}

ApiCevap ApiIsleyici::rota(const ApiIstek& istek, const ApiKimlik& kim, const std::string& yol,
                           const std::string& sorgu) {
  // Logout sits before the role table: any recognised caller may end their own cookie session.
  if (istek.yontem == "POST" && yol == "/v1/cikis") return cikis(istek);
  using hesap::Eylem;
  using hesap::Sahiplik;
  struct Rota {
    const char* yontem;
    const char* yol;
    Eylem eylem;
    // kendisinin: the caller may reach the route for their own sessions; the core or the event
    // filter refuses the rest.
    Sahiplik sahiplik;
    std::function<ApiCevap()> isle;
  };
  // Built on each call; the lambdas capture this call's arguments by reference, so they run only
  // inside this function.
  const Rota rotalar[] = {
      {"GET", "/v1/cihazlar", Eylem::cihazlariGor, Sahiplik::baskasinin, [&] { return cihazlar(); }},
      {"GET", "/v1/durum", Eylem::cihazlariGor, Sahiplik::baskasinin, [&] { return durum(); }},
      {"GET", "/v1/olaylar", Eylem::sonucOku, Sahiplik::kendisinin, [&] { return olaylar(sorgu, kim); }},
      {"POST", "/v1/istek", Eylem::istekGonder, Sahiplik::baskasinin, [&] { return istekGonder(istek, kim); }},
      {"POST", "/v1/komut", Eylem::komutGonder, Sahiplik::kendisinin, [&] { return komutGonder(istek, kim); }},
      {"POST", "/v1/kapat", Eylem::komutGonder, Sahiplik::kendisinin, [&] { return kapat(istek, kim); }},
      {"GET", "/v1/akis", Eylem::sonucOku, Sahiplik::kendisinin, [&] { return akis(istek, sorgu); }},
      {"GET", "/v1/katalog", Eylem::cihazlariGor, Sahiplik::baskasinin, [&] { return katalog(); }},
      {"GET", "/metrikler", Eylem::denetimOku, Sahiplik::baskasinin, [&] { return metrikler(); }},
  };
  // The parameterised routes are tried first; a path they claim never reaches the table.
  if (auto c = kayitRotasi(istek, kim, yol, sorgu)) return *c;
  for (const Rota& r : rotalar) {
    if (istek.yontem != r.yontem || yol != r.yol) continue;
    // A matching route the role may not use is 403 naming the role; no match at all is 404 below.
    if (!hesap::Izinli(kim.rol, r.eylem, r.sahiplik)) {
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
    metinDizisi(w, "yetenekler", c.yetenekler);
    w.Key("ui");
    w.Bool(c.ui);
    metin(w, "baglandi", ZamanMetni(c.baglandi));
    metin(w, "oturum", c.aktifOturum);
    metin(w, "bekleyen", c.bekleyenOturum);
    // An active session wins over a pending one when both are set.
    metin(w, "durum", !c.aktifOturum.empty() ? "oturumda" : !c.bekleyenOturum.empty() ? "onay_bekliyor" : "bagli");
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return {200, b.GetString()};
}

ApiCevap ApiIsleyici::istekGonder(const ApiIstek& istek, const ApiKimlik& kim) {
  auto d = nesneOku(istek.govde);
  if (!d) return hataCevabi(d.hata());
  IstekTalebi t;
  t.hedef = metinAlani(*d, "hedef");
  t.metin = metinAlani(*d, "metin");
  const rapidjson::Value* komutlar = Uye(*d, "komutlar");
  // A missing or non-array "komutlar" is ignored, but one non-string element refuses the whole
  // request.
  if (komutlar != nullptr && komutlar->IsArray()) {
    for (const auto& k : komutlar->GetArray()) {
      if (!k.IsString()) return hata(400, "relay: komutlar metin listesi olmalı");
      t.komutlar.emplace_back(k.GetString(), k.GetStringLength());
    }
  }
  if (const rapidjson::Value* sure = Uye(*d, "sure")) {
    // rapidjson treats a number written as 60.0 as a double, so it is refused as well.
    if (!sure->IsInt64()) return hata(400, "relay: sure tam sayı olmalı");
    t.sureSn = sure->GetInt64();
  }
  t.kim = cagiran(kim, istek);
  auto id = relay_.IstekGonder(t);
  if (!id) return hataCevabi(id.hata());
  return tekAlan("oturum", *id);
}

ApiCevap ApiIsleyici::komutGonder(const ApiIstek& istek, const ApiKimlik& kim) {
  auto d = nesneOku(istek.govde);
  if (!d) return hataCevabi(d.hata());
  protokol::Harita parametreler;
  const rapidjson::Value* p = Uye(*d, "parametreler");
  if (p != nullptr && !p->IsNull()) {
    if (!p->IsObject()) return hata(400, "relay: parametreler bir JSON nesnesi olmalı");
    // A null "parametreler" is treated as absent.
    parametreler = *DegerYap(*p).Nesne();
  }
  auto id = relay_.KomutGonder(cagiran(kim, istek), metinAlani(*d, "oturum"), metinAlani(*d, "komut"), std::move(parametreler));
  if (!id) return hataCevabi(id.hata());
  return tekAlan("komut_id", *id);
}

ApiCevap ApiIsleyici::kapat(const ApiIstek& istek, const ApiKimlik& kim) {
  auto d = nesneOku(istek.govde);
  if (!d) return hataCevabi(d.hata());
  std::string oturum = metinAlani(*d, "oturum");
  if (Hata h = relay_.OturumKapat(cagiran(kim, istek), oturum)) return hataCevabi(h);
  return tekAlan("oturum", oturum);
}

ApiCevap ApiIsleyici::olaylar(const std::string& sorgu, const ApiKimlik& kim) {
  std::uint64_t sonra = sorguSayisi(sorgu, "sonra", 0);
  // The wait is capped: bekle=100 waits at most 30 seconds.
  std::uint64_t bekle = std::min<std::uint64_t>(sorguSayisi(sorgu, "bekle", 0), 30);
  auto okunan = relay_.Olaylar().Oku(sonra, std::chrono::seconds(bekle));
  const auto& liste = okunan.olaylar;
  std::string govde = "{\"olaylar\":[";
  // `son` counts the events the caller may not see as read too, so the next call starts after them.
  std::uint64_t son = sonra;
  bool ilk = true;
  for (const Olay& o : liste) {
    son = o.no;
    if (!OlayGorebilir(kim, o)) continue;
    if (!ilk) govde += ',';
    govde += o.json;
    ilk = false;
  }
  // "kayip" comes from the buffer read as it is, not from the filtered list.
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
  // A fully numeric Last-Event-ID wins; an empty or malformed one fails the parse and ?sonra= is
  // used instead.
  if (auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), son); ec != std::errc() || p != s.data() + s.size()) {
    son = sorguSayisi(sorgu, "sonra", 0);
  }
  c.akisSonra = son;
  // The body stays empty; the server streams events above akisSonra, checking HalaYetkili as it
  // goes.
  return c;
}

ApiCevap ApiIsleyici::katalog() { return {200, KatalogJson()}; }

ApiCevap ApiIsleyici::konsol(const std::string& yol) {
  auto d = konsol::DosyaBul(yol);
  // Unknown files still carry the console's security headers.
  ApiCevap c = d ? ApiCevap(200, std::string(d->icerik)) : hata(404, "relay: bilinmeyen adres GET " + yol);
  if (d) c.tur = std::string(d->tur);
  for (const auto& [ad, deger] : konsol::GuvenlikBasliklari()) c.basliklar.emplace_back(ad, deger);
  return c;
}

ApiCevap ApiIsleyici::saglik() {
  // Without a status callback the default state has kabulEdiyor false, so the answer is not ready.
  const WsDurumu d = sunucuDurumu_ ? sunucuDurumu_() : WsDurumu{};
  const char* neden = nullptr;
  if (!d.kabulEdiyor) {
    neden = "ajan sunucusu bağlantı kabul etmiyor";
  } else if (d.baglanti >= d.enCokBaglanti) {
    neden = "ajan bağlantı sınırı dolu";
  } else if (!depoYokla_ || depoYokla_()) {
    // The storage's own error may name files and paths: it stays out of an answer to anyone.
    neden = "depolama yanıt vermiyor";
  }
  if (neden == nullptr) return {200, R"({"durum":"hazir"})"};
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  metin(w, "durum", "hazir_degil");
  metin(w, "neden", neden);
  w.EndObject();
  return {503, b.GetString()};
}

ApiCevap ApiIsleyici::metrikler() {
  // Metrics use the same server state as /saglik and /v1/durum, or an all-zero one without a
  // callback.
  ApiCevap c(200, MetrikMetni(relay_.Olcumler(), sunucuDurumu_ ? sunucuDurumu_() : WsDurumu{}));
  c.tur = kMetrikTuru;
  return c;
}

ApiCevap ApiIsleyici::durum() {
  const WsDurumu d = sunucuDurumu_ ? sunucuDurumu_() : WsDurumu{};
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  w.Key("cihaz");
  // "cihaz" counts the core's devices, while "baglanti" is the server's count of connections,
  // unregistered ones included.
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
