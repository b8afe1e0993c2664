// The operator API's HTTP server. It listens on a loopback address only, handles each connection
// on a thread of its own (a long poll of the event stream may wait up to 30 s) and hands every
// request to ApiIsleyici. A connection that has not yet made an authorised request is given 5 s
// per read and, when every place is taken, gives its place to a new connection: idle strangers
// cannot lock the operators out.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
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
  ApiSunucu(ApiIsleyici& isleyici, OlayGunlugu& olaylar, GunlukcuPtr log);
  ~ApiSunucu();
  // Refuses an address outside loopback.
  Hata Dinle(const boost::asio::ip::tcp::endpoint& uc);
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

  ApiIsleyici& isleyici_;
  OlayGunlugu& olaylar_;
  GunlukcuPtr log_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor alici_;
  std::thread kabulcu_;
  std::mutex kilit_;
  std::list<Is> isler_;
  bool durdu_ = false;
};

}  // namespace yorvel::relay
