// The operator's HTTP JSON API, without sockets: one request in, one response out. Every request
// must carry the API token ("Authorization: Bearer <token>").
//
//   GET  /v1/cihazlar                      connected devices
//   POST /v1/istek   {"hedef","metin","komutlar":[..],"sure":60}   -> {"oturum"}
//   POST /v1/komut   {"oturum","komut","parametreler":{..}}       -> {"komut_id"}
//   POST /v1/kapat   {"oturum"}
//   GET  /v1/olaylar?sonra=N&bekle=S       events after N, waiting up to S (≤ 30) seconds, and how
//                                          many after N the buffer no longer holds ("kayip")
//   GET  /v1/durum                         the agents' server by its own count: connections, those
//                                          not registered yet, bytes held for frames being read
#pragma once

#include <functional>
#include <string>

#include "relay/cekirdek/cekirdek.h"
#include "relay/ag/ws_sunucu.h"

namespace yorvel::relay {

struct ApiIstek {
  std::string yontem;  // "GET", "POST"
  std::string hedef;   // path and query
  std::string govde;
  std::string yetki;   // the Authorization header
};

struct ApiCevap {
  int durum = 200;
  std::string govde;  // JSON
};

class ApiIsleyici {
 public:
  ApiIsleyici(Relay& relay, std::string jeton, std::function<WsDurumu()> sunucuDurumu = {})
      : relay_(relay), jeton_(std::move(jeton)), sunucuDurumu_(std::move(sunucuDurumu)) {}
  ApiCevap Isle(const ApiIstek& istek);

 private:
  ApiCevap cihazlar();
  ApiCevap istekGonder(const std::string& govde);
  ApiCevap komutGonder(const std::string& govde);
  ApiCevap kapat(const std::string& govde);
  ApiCevap olaylar(const std::string& sorgu);
  ApiCevap durum();

  Relay& relay_;
  const std::string jeton_;
  const std::function<WsDurumu()> sunucuDurumu_;
};

}  // namespace yorvel::relay
