// The operator's HTTP JSON API, without sockets: one request in, one response out. Every request
// names its operator ("Authorization: Bearer vori_<64 hex>", a personal token looked up by digest;
// an expired or revoked one is refused) and each route is checked against that operator's role:
//
//   route            action (hesap::Eylem)        yonetici teknisyen denetci
//   GET  cihazlar    cihazlariGor                     x        x
//   GET  durum       cihazlariGor                     x        x
//   POST istek       istekGonder                      x        x
//   POST komut       komutGonder                      x        x
//   POST kapat       komutGonder                      x        x
//   GET  olaylar     sonucOku of every session        x
//   GET  akis        sonucOku of every session        x
//   GET  katalog     cihazlariGor                     x        x
//   POST giris       (none: it is the login)          x        x        x
//   POST cikis       (a cookie session's own)         x        x        x
//
// The console logs in with POST /v1/giris {"ad","parola","totp"} and gets a session cookie
// (vori_oturum: HttpOnly, SameSite=Strict, Secure over TLS; 8 h from login, 30 min idle) and a CSRF
// token ({"operator","rol","csrf"}) to send as X-CSRF-Token with every POST made with the cookie.
// A refused login is 401 with one sentence whatever was wrong; too many failures give 429.
//
// The event stream carries every session's results, so it is the yonetici's only until it can be
// filtered to the caller's own sessions. A loopback API for development may also accept the data
// folder's shared token (api-jetonu); it acts as a yonetici named "gelistirme".
//
//   GET  /v1/cihazlar                      connected devices, each with "durum": "bagli",
//                                          "onay_bekliyor" or "oturumda"
//   POST /v1/istek   {"hedef","metin","komutlar":[..],"sure":60}   -> {"oturum"}
//   POST /v1/komut   {"oturum","komut","parametreler":{..}}       -> {"komut_id"}
//   POST /v1/kapat   {"oturum"}
//   GET  /v1/olaylar?sonra=N&bekle=S       events after N, waiting up to S (≤ 30) seconds, and how
//                                          many after N the buffer no longer holds ("kayip")
//   GET  /v1/akis?sonra=N                  the same events as a stream (text/event-stream: "id: N" and
//                                          "data: <event>" each; Last-Event-ID resumes); it ends at
//                                          shutdown, logout, or when the caller's session expires
//   GET  /v1/katalog                       the commands with their parameters' rules, and the install
//                                          catalogue
//   GET  / and the console's files         the web console (no caller needed; unknown files 404)
//   GET  /v1/durum                         the agents' server by its own count: connections, those
//                                          not registered yet, bytes held for frames being read
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "relay/cekirdek/cekirdek.h"
#include "relay/ag/ws_sunucu.h"
#include "relay/hesap/cerez_oturumu.h"
#include "relay/hesap/giris_siniri.h"
#include "relay/hesap/operator_deposu.h"
#include "temel/saat.h"

namespace yorvel::relay {

struct ApiIstek {
  std::string yontem;  // "GET", "POST"
  std::string hedef;   // path and query
  std::string govde;
  std::string yetki;   // the Authorization header
  std::string adres;   // the caller's address, for the audit log and the login limits
  std::string cerez;   // the Cookie header
  std::string csrf;    // the X-CSRF-Token header
  bool tls = false;    // whether it came over TLS (the session cookie is then marked Secure)
  std::string sonOlay;  // the Last-Event-ID header (a stream resumed by the browser)
};

struct ApiCevap {
  ApiCevap(int d = 200, std::string g = {}) : durum(d), govde(std::move(g)) {}
  int durum = 200;
  std::string govde;  // JSON, unless `tur` says otherwise
  std::string tur = "application/json; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> basliklar;  // further headers (Set-Cookie)
  bool tanindi = false;  // the caller was recognised (or has just logged in)
  // An event stream: the server sends the events numbered above `akisSonra` as they come, for as long
  // as ApiIsleyici::HalaYetkili holds, instead of `govde`.
  bool akis = false;
  std::uint64_t akisSonra = 0;
};

// How callers are recognised.
struct ApiYetki {
  // Personal tokens are looked up here; none: only the shared token is known.
  std::shared_ptr<hesap::OperatorDeposu> operatorler;
  // The shared development token; empty refuses it (an API outside loopback must leave it empty).
  std::string gelistirmeJetonu;
  SaatPtr saat;  // a token's expiry is checked against its wall time
  // Login with password and TOTP, and the console's cookie sessions; none: /v1/giris is not offered.
  std::shared_ptr<hesap::GirisSiniri> sinir;
  std::shared_ptr<hesap::CerezOturumlari> cerezler;
};

// Who made a call.
struct ApiKimlik {
  std::string operatorAdi;
  hesap::Rol rol = hesap::Rol::denetci;
};

inline constexpr const char* kGelistirmeOperatoru = "gelistirme";
inline constexpr const char* kOturumCerezi = "vori_oturum";

class ApiIsleyici {
 public:
  ApiIsleyici(Relay& relay, ApiYetki yetki, std::function<WsDurumu()> sunucuDurumu = {})
      : relay_(relay), yetki_(std::move(yetki)), sunucuDurumu_(std::move(sunucuDurumu)) {}
  // Only the shared token (tests and the development road).
  ApiIsleyici(Relay& relay, std::string jeton, std::function<WsDurumu()> sunucuDurumu = {})
      : ApiIsleyici(relay, ApiYetki{nullptr, std::move(jeton), GercekSaat(), nullptr, nullptr}, std::move(sunucuDurumu)) {}
  ApiCevap Isle(const ApiIstek& istek);
  // The caller an Authorization header names, or none (an unknown, expired or revoked token, or a
  // store that could not be read: the caller is refused either way).
  // A personal token's first use is recorded with `adres`.
  std::optional<ApiKimlik> Tani(const std::string& yetki, const std::string& adres = {});
  // The caller of a request: its bearer token, or else its session cookie (which, on a POST, must come
  // with the session's CSRF token).
  std::optional<ApiKimlik> Tani(const ApiIstek& istek);
  // Whether the caller of a running stream may still read it: its cookie session has not ended or
  // expired (checked without keeping it alive), its token is still valid, its role still allows it.
  std::optional<ApiKimlik> HalaYetkili(const ApiIstek& istek);
  // Of the events a stream has read, those its caller may see.
  std::vector<Olay> AkisOlaylari(const ApiKimlik& kim, std::vector<Olay> olaylar);

 private:
  ApiCevap cihazlar();
  ApiCevap istekGonder(const std::string& govde);
  ApiCevap komutGonder(const std::string& govde);
  ApiCevap kapat(const std::string& govde);
  ApiCevap olaylar(const std::string& sorgu);
  ApiCevap akis(const ApiIstek& istek, const std::string& sorgu);
  ApiCevap katalog();
  ApiCevap konsol(const std::string& yol);
  ApiCevap durum();
  ApiCevap giris(const ApiIstek& istek);
  ApiCevap rota(const ApiIstek& istek, const ApiKimlik& kim, const std::string& yol, const std::string& sorgu);
  ApiCevap cikis(const ApiIstek& istek);

  Relay& relay_;
  const ApiYetki yetki_;
  const std::function<WsDurumu()> sunucuDurumu_;
};

}  // namespace yorvel::relay
