// The operator API's HTTP server. It speaks plain HTTP on a loopback address, and HTTPS (required
// on any other address) when given a TLS context. It handles each connection
// on a thread of its own (a long poll of the event stream may wait up to 30 s) and hands every
// request to ApiIsleyici. A connection that has not yet made an authorised request is given 5 s
// per read and, when every place is taken, gives its place to a new connection: idle strangers
// cannot lock the operators out. An event stream (GET /v1/akis) keeps its connection for as long as
// its caller may read it; at most 8 run at once.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "relay/api/api_isleyici.h"
#include "temel/gunluk.h"

namespace yorvel::relay {

class ApiSunucu {
 public:
  // A stream with nothing to send checks its caller every `akisYoklama` (and sends a comment line).
  ApiSunucu(ApiIsleyici& isleyici, OlayGunlugu& olaylar, GunlukcuPtr log,
            std::chrono::milliseconds akisYoklama = std::chrono::seconds(5));
  ~ApiSunucu();
  // With `tls` (which must outlive the server) every connection is HTTPS; without, an address
  // outside loopback is refused.
  Hata Dinle(const boost::asio::ip::tcp::endpoint& uc, boost::asio::ssl::context* tls = nullptr);
  std::uint16_t Port() const;
  void Baslat();
  // Stops accepting, wakes long polls, cuts open connections and waits for their threads.
  void Durdur();

 private:
  struct Is {
    std::thread t;
    std::shared_ptr<boost::asio::ip::tcp::socket> soket;
    std::atomic<bool> bitti{false};
    std::atomic<bool> yetkili{false};  // has made an authorised request
    std::atomic<bool> isliyor{false};  // a request is being handled
    bool kovuldu = false;              // cut to make room (under kilit_)
  };
  void kabulEt();
  void hizmetEt(Is& is);
  // The requests of one connection, over plain TCP or TLS.
  template <class Akis, class SureKoy>
  void sun(Is& is, Akis& akis, const std::string& uzakAdres, bool tls, const SureKoy& sureKoy);
  // The events above `sonra` as text/event-stream until shutdown, the client leaves or the caller
  // may no longer read them.
  // The answer to a request the parser refused (413 for a body over the limit, 431 for headers,
  // 400 otherwise); nothing for a peer that went away.
  template <class Akis>
  void hataYanitla(Akis& akis, const boost::system::error_code& neden);
  template <class Akis>
  void akisGonder(Akis& akis, const ApiIstek& istek, std::uint64_t sonra);

  ApiIsleyici& isleyici_;
  OlayGunlugu& olaylar_;
  GunlukcuPtr log_;
  const std::chrono::milliseconds akisYoklama_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor alici_;
  boost::asio::ssl::context* tls_ = nullptr;
  std::thread kabulcu_;
  std::mutex kilit_;
  std::list<Is> isler_;
  bool durdu_ = false;
  std::atomic<bool> duruyor_{false};
  std::atomic<int> akislar_{0};
};

}  // namespace yorvel::relay
