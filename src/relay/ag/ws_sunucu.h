// The agents' endpoint: a TLS WebSocket server at "/vori/ws" that hands every text frame to the
// relay core and writes what the core queues, one frame at a time. It pings idle connections and
// refuses frames that are not text, frames over 8 KiB before the device has registered and over
// 16 MiB after; a peer that lets 16 MiB or 4096 frames pile up unread is dropped. Connections that
// have not registered yet are capped per source and in total, and so are all connections.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "relay/cekirdek/cekirdek.h"
#include "temel/gunluk.h"

namespace yorvel::relay {

inline constexpr const char* kWsYolu = "/vori/ws";
inline constexpr std::size_t kEnBuyukCerceve = 16u << 20;
// Until registration only "kayit" and "imza" are expected: a few hundred bytes.
inline constexpr std::size_t kKayitsizEnBuyukCerceve = 8u << 10;

struct WsSinirlari {
  std::size_t enCokBaglanti = 25000;         // all connections at once
  std::size_t enCokKayitsiz = 512;           // not registered yet, from all sources
  std::size_t kaynakBasinaKayitsiz = 32;     // not registered yet, from one source
};

// What the server holds now, by its own count.
struct WsDurumu {
  std::size_t baglanti = 0, kayitsiz = 0;
  std::int64_t okumaBayti = 0;  // allocated for frames being read
  bool kabulEdiyor = false;     // started and not stopped
  std::size_t enCokBaglanti = 0;
};

// The source a peer's registrations are counted under: its IPv4 address (also when written as an
// IPv4-mapped IPv6 one), or the /64 network of an IPv6 address, which one subscriber holds whole.
std::string KaynakAdresi(const boost::asio::ip::address& adres);

class WsBaglanti;
struct WsSayaclari;

class WsSunucu {
 public:
  WsSunucu(boost::asio::io_context& io, boost::asio::ssl::context& tls, Relay& relay, GunlukcuPtr log,
           WsSinirlari sinirlar = {});
  ~WsSunucu();
  // Binds and listens; port 0 picks a free one (see Port).
  Hata Dinle(const boost::asio::ip::tcp::endpoint& uc);
  std::uint16_t Port() const;
  // Starts accepting and the once-a-second time-out check. Runs on the io_context's threads.
  void Baslat();
  // Stops accepting and drops every connection; call from the io_context's thread or after it stopped.
  void Durdur();
  // Safe from any thread.
  WsDurumu Durum() const;

 private:
  void kabulEt();
  void tikla();

  boost::asio::io_context& io_;
  boost::asio::ssl::context& tls_;
  Relay& relay_;
  GunlukcuPtr log_;
  boost::asio::ip::tcp::acceptor alici_;
  boost::asio::steady_timer tik_;
  std::shared_ptr<WsSayaclari> sayac_;
  std::atomic<bool> kabulEdiyor_{false};
  std::mutex kilit_;
  std::vector<std::weak_ptr<WsBaglanti>> baglantilar_;
  std::size_t budamaSonrasi_ = 64;  // the list's length after its last sweep
};

}  // namespace yorvel::relay
