// The operator's HTTP JSON API, without sockets: one request in, one response out. Every request
// names its operator ("Authorization: Bearer vori_<64 hex>", a personal token looked up by digest;
// an expired or revoked one is refused) and each route is checked against that operator's role:
//
//   route                         action (hesap::Eylem)       yonetici teknisyen denetci
//   GET  cihazlar                 cihazlariGor                     x        x
//   GET  durum                    cihazlariGor                     x        x
//   POST istek                    istekGonder                      x        x
//   POST komut                    komutGonder                      x      own
//   POST kapat                    komutGonder                      x      own
//   GET  olaylar                  sonucOku, filtered               x      own
//   GET  cihazlar/K/oturumlar     oturumGecmisiOku                 x      own        x
//   GET  oturumlar/O              sonucOku                         x      own
//   GET  ekranlar/S               sonucOku                         x      own
//   GET  denetim, denetim.csv     denetimOku                       x                 x
//   GET  operatorler, POST operatorler[/A/...]  operatorYonet      x
//   GET  akis                     sonucOku, filtered               x      own
//   GET  katalog                  cihazlariGor                     x        x
//   GET  /metrikler               denetimOku                       x                 x
//   GET  /saglik                  (none: anyone)                   x        x        x
//   POST giris                    (none: it is the login)          x        x        x
//   POST cikis                    (a cookie session's own)         x        x        x
//
// "own": a teknisyen sees and acts on only the sessions their requests opened (a session that names
// no operator is nobody's own); another's is 403. The event stream gives a teknisyen the events of
// their own sessions and the devices' comings and goings. A route's parameters are checked after its
// role: a device code is six digits, a session identifier letters and digits, a screenshot its
// SHA-256 in lower-case hex, an operator a valid operator name; anything else is 400. Refusals are
// {"hata": "<sentence>"}.
//
// The console logs in with POST /v1/giris {"ad","parola","totp"} and gets a session cookie
// (vori_oturum: HttpOnly, SameSite=Strict, Secure over TLS; 8 h from login, 30 min idle) and a CSRF
// token ({"operator","rol","csrf"}) to send as X-CSRF-Token with every POST made with the cookie.
// A refused login is 401 with one sentence whatever was wrong; too many failures give 429.
//
// "own": a teknisyen commands and ends only the sessions they requested (403 for another's), and
// reads from the event stream only their sessions' events and the devices' comings and goings
// (OlayGorebilir). Requests carry their operator: the device's user sees the display name at the
// head of the text, and the audit log names the operator and the caller's address for requests,
// commands, closes, logins and logouts. A loopback API for development may also accept the data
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
//   GET  /saglik                           200 {"durum":"hazir"} while the agents' server accepts
//                                          connections, is below its cap and the storage answers a
//                                          read; else 503 {"durum":"hazir_degil","neden"} (for a load
//                                          balancer: no caller needed, and it tells nothing more)
//   GET  /metrikler                        the Prometheus text format: connected devices, agent
//                                          connections, registrations, requests, commands, results by
//                                          outcome, the storage's write times; for the roles that read
//                                          the audit log (a desk gives its scraper a denetci account's
//                                          personal token), as every other route outside loopback only
//                                          over HTTPS
//   GET  /v1/durum                         the agents' server by its own count: connections, those
//                                          not registered yet, bytes held for frames being read
//   GET  /v1/cihazlar/<kod>/oturumlar?sinir=N&imlec=C   the device's sessions, newest first (N ≤ 100,
//        20 by default): {"oturumlar":[{"oturum","kod","operator","metin","komutlar","sure","istek_zamani",
//        "karar":"onay"|"ret"|null,"neden","bitis"|null,"bitis_nedeni"}],"sonraki":C|null}; pages do not
//        shift while new sessions arrive
//   GET  /v1/oturumlar/<oturum>            one session: the same fields, "komut_listesi":[{"komut_id","komut",
//        "parametreler","zaman"}] and "sonuclar":[{"komut_id","komut","durum":"tamam"|"hata","hata_kodu",
//        "zaman","boyut","kayit"}], `kayit` being the result record as the agent sent it with a
//        screenshot's bytes replaced by "ekran":"<SHA-256>"
//   GET  /v1/ekranlar/<SHA-256>            the screenshot, image/png
//   GET  /v1/denetim?cihaz=&operator=&sonra=&once=&sinir=&imlec=   audit records in order (sinir ≤ 1000,
//        100 by default; sonra/once ISO 8601 UTC, half-open): {"kayitlar":[{every field}],"sonraki":C|null}
//   GET  /v1/denetim.csv?cihaz=&operator=&sonra=&once=   text/csv, the columns of the host's CSV export
//   GET  /v1/operatorler                   {"operatorler":[{"ad","gorunen_ad","rol","totp","jetonlar"}]}
//   POST /v1/operatorler {"ad","gorunen_ad","rol","totp"}   -> {"ad","parola","otpauth"} (otpauth when TOTP
//        is on; both shown this once and kept nowhere in clear)
//   POST /v1/operatorler/<ad>/rol {"rol"}  -> {"ad","rol"}
//   POST /v1/operatorler/<ad>/parola       -> {"parola"} (one-time)
//   POST /v1/operatorler/<ad>/totp {"acik"} -> {"otpauth"|null}
//   POST /v1/operatorler/<ad>/jetonlar-sil -> {"sayi"}
//   POST /v1/operatorler/<ad>/sil          -> {"ad"}
// Added to what the console's contract names: "sonraki" cursors are texts; the role and deletion
// answers echo the operator's name. Every change to operators is written to the audit log naming the
// caller and their address; unknown operators are 404, a conflict (the name taken, the last
// yonetici, a yonetici without TOTP) 409.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "relay/cekirdek/cekirdek.h"
#include "relay/cekirdek/gecmis_okuma.h"
#include "relay/denetim/depo.h"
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
  std::string govde;  // JSON unless `tur` says otherwise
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

// What the read routes read; one left out makes its routes answer 404.
struct ApiKayitlari {
  std::shared_ptr<GecmisOkuyucu> gecmis;
  // A store of the audit log for one request (a database connection is not shared between threads).
  std::function<Beklenen<std::shared_ptr<const denetim::DenetimDeposu>>()> denetim;
};

// Who made a call.
struct ApiKimlik {
  std::string operatorAdi;
  hesap::Rol rol = hesap::Rol::denetci;
  std::string gorunenAd;  // may be empty
};

// Whether `kim` may see `olay` of the event stream: the yonetici every event, a teknisyen their own
// sessions' events and those of no session (devices coming and going), a denetci none. Every reader
// of the stream filters through this one check.
bool OlayGorebilir(const ApiKimlik& kim, const Olay& olay);

inline constexpr const char* kGelistirmeOperatoru = "gelistirme";
inline constexpr const char* kOturumCerezi = "vori_oturum";

class ApiIsleyici {
 public:
  ApiIsleyici(Relay& relay, ApiYetki yetki, std::function<WsDurumu()> sunucuDurumu = {})
      : relay_(relay), yetki_(std::move(yetki)), sunucuDurumu_(std::move(sunucuDurumu)) {}
  // Only the shared token (tests and the development road).
  ApiIsleyici(Relay& relay, std::string jeton, std::function<WsDurumu()> sunucuDurumu = {})
      : ApiIsleyici(relay, ApiYetki{nullptr, std::move(jeton), GercekSaat(), nullptr, nullptr}, std::move(sunucuDurumu)) {}
  // Before the server starts.
  void KayitlariBagla(ApiKayitlari kayitlar) { kayitlar_ = std::move(kayitlar); }
  // Before the server starts: the cheap storage read of GET /saglik (none: never ready).
  void SaglikBagla(std::function<Hata()> depoYokla) { depoYokla_ = std::move(depoYokla); }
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
  ApiCevap istekGonder(const ApiIstek& istek, const ApiKimlik& kim);
  ApiCevap komutGonder(const ApiIstek& istek, const ApiKimlik& kim);
  ApiCevap kapat(const ApiIstek& istek, const ApiKimlik& kim);
  ApiCevap olaylar(const std::string& sorgu, const ApiKimlik& kim);
  ApiCevap akis(const ApiIstek& istek, const std::string& sorgu);
  ApiCevap katalog();
  ApiCevap konsol(const std::string& yol);
  ApiCevap durum();
  ApiCevap saglik();
  ApiCevap metrikler();
  ApiCevap giris(const ApiIstek& istek);
  ApiCevap rota(const ApiIstek& istek, const ApiKimlik& kim, const std::string& yol, const std::string& sorgu);
  ApiCevap cikis(const ApiIstek& istek);
  // The routes with a parameter in their path, and those of history, audit and operators; none when
  // the path is not one of them.
  std::optional<ApiCevap> kayitRotasi(const ApiIstek& istek, const ApiKimlik& kim, const std::string& yol,
                                      const std::string& sorgu);
  ApiCevap oturumlar(const ApiKimlik& kim, const std::string& kod, const std::string& sorgu);
  ApiCevap oturum(const ApiKimlik& kim, const std::string& oturum);
  ApiCevap ekran(const ApiKimlik& kim, const std::string& ozet);
  ApiCevap denetimKayitlari(const std::string& sorgu, bool csv);
  ApiCevap operatorler();
  ApiCevap operatorEkle(const ApiIstek& istek, const ApiKimlik& kim);
  ApiCevap operatorDegistir(const ApiIstek& istek, const ApiKimlik& kim, const std::string& ad,
                            const std::string& ne);

  Relay& relay_;
  const ApiYetki yetki_;
  const std::function<WsDurumu()> sunucuDurumu_;
  ApiKayitlari kayitlar_;
  std::function<Hata()> depoYokla_;
};

}  // namespace yorvel::relay
