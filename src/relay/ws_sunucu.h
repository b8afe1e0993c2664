// The agents' endpoint: a TLS WebSocket server at "/vori/ws" that hands every text frame to the
// relay core and writes what the core queues, one frame at a time. It pings idle connections and
// refuses frames over 16 MiB and frames that are not text; a peer that lets 16 MiB or 4096 frames
// pile up unread is dropped.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "relay/cekirdek.h"
#include "temel/gunluk.h"

namespace yorvel::relay {

inline constexpr const char* kWsYolu = "/vori/ws";
inline constexpr std::size_t kEnBuyukCerceve = 16u << 20;

// The source a peer's registrations are counted under: its IPv4 address (also when written as an
// IPv4-mapped IPv6 one), or the /64 network of an IPv6 address, which one subscriber holds whole.
std::string KaynakAdresi(const boost::asio::ip::address& adres);

class WsBaglanti;

class WsSunucu {
 public:
  WsSunucu(boost::asio::io_context& io, boost::asio::ssl::context& tls, Relay& relay, GunlukcuPtr log);
  ~WsSunucu();
  // Binds and listens; port 0 picks a free one (see Port).
  Hata Dinle(const boost::asio::ip::tcp::endpoint& uc);
  std::uint16_t Port() const;
  // Starts accepting and the once-a-second time-out check. Runs on the io_context's threads.
  void Baslat();
  // Stops accepting and drops every connection; call from the io_context's thread or after it stopped.
  void Durdur();

 private:
  void kabulEt();
  void tikla();

  boost::asio::io_context& io_;
  boost::asio::ssl::context& tls_;
  Relay& relay_;
  GunlukcuPtr log_;
  boost::asio::ip::tcp::acceptor alici_;
  boost::asio::steady_timer tik_;
  std::mutex kilit_;
  std::vector<std::weak_ptr<WsBaglanti>> baglantilar_;
};

}  // namespace yorvel::relay
