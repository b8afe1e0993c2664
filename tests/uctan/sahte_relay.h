// A relay for the end-to-end tests that the test scripts frame by frame: a TLS WebSocket server
// on 127.0.0.1 with a certificate authority of its own, made at start. The test takes each
// connection in turn and decides what it reads, sends and when it closes. Everything runs on the
// test's thread; every wait has a time limit.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protokol/mesaj.h"
#include "ortak/cocuk_surec_linux.h"
#include "ortak/gecici_dizin.h"

namespace yorvel::uctan {

using namespace std::chrono_literals;
using yorvel::test::Akis;
using yorvel::test::Cocuk;
using yorvel::test::GeciciDizin;
using yorvel::test::OrtamDegisikligi;

class RelayBaglantisi {
 public:
  using WsAkisi = boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

  struct Cerceve {
    bool metin = true;
    std::string veri;
  };

  RelayBaglantisi(std::unique_ptr<boost::asio::io_context> io, std::unique_ptr<WsAkisi> ws);
  ~RelayBaglantisi();

  // The next frame; nullopt when the agent closed the connection or nothing came within `sure`.
  std::optional<Cerceve> CerceveOku(std::chrono::milliseconds sure = 10s);
  // The next frame decoded and validated (a frame that is not is a test failure); nullptr as above.
  protokol::MesajPtr Oku(std::chrono::milliseconds sure = 10s);
  // The next message, which must be a T.
  template <class T>
  std::unique_ptr<T> Bekle(std::chrono::milliseconds sure = 10s);

  bool Gonder(const protokol::Mesaj& mesaj);
  // One frame of any bytes, text or binary, written as a single frame.
  bool Ham(std::string_view veri, bool metin = true, std::chrono::milliseconds sure = 30s);
  // Bytes written straight into the TLS stream, outside any WebSocket framing.
  bool TlsHam(std::string_view veri);
  // True once the agent has ended the connection (any further frame is read and dropped); false
  // when it stays open for `sure`.
  bool KapandiMi(std::chrono::milliseconds sure = 15s);
  // Ends the connection without a closing handshake.
  void Kapat();

  // The relay's half of registration: reads the agent's "kayit" and checks it.
  std::unique_ptr<protokol::Kayit> KayitAl(std::chrono::milliseconds sure = 10s);
  // Sends the challenge, checks the signature over it under the key of `kayit` and the host
  // 127.0.0.1, and answers "kayit_ok". False (with a test failure) when the signature is wrong.
  bool Dogrula(const protokol::Kayit& kayit, const std::string& kod, const std::string& takmaAd = "");
  // Both: a registered agent; its "kayit", or nullptr.
  std::unique_ptr<protokol::Kayit> Kaydet(const std::string& kod = "123456", const std::string& takmaAd = "");

 private:
  template <class Baslat>
  boost::system::error_code bekle(Baslat baslat, std::chrono::milliseconds sure);

  std::unique_ptr<boost::asio::io_context> io_;
  std::unique_ptr<WsAkisi> ws_;
  bool kapali_ = false;
};

class SahteRelay {
 public:
  SahteRelay();  // throws std::runtime_error when the certificates or the socket cannot be made
  ~SahteRelay();

  unsigned short Port() const { return port_; }
  std::string Adres() const;  // wss://127.0.0.1:PORT/vori/ws
  const std::string& CaDosyasi() const { return caDosyasi_; }

  // The next connection after its TLS and WebSocket handshakes; nullptr when none came within
  // `sure` (or its handshakes failed).
  std::unique_ptr<RelayBaglantisi> Kabul(std::chrono::milliseconds sure = 30s);

 private:
  GeciciDizin dizin_;
  std::string caDosyasi_;
  boost::asio::io_context io_;
  boost::asio::ssl::context tls_;
  boost::asio::ip::tcp::acceptor dinleyici_;
  unsigned short port_ = 0;
};

template <class T>
std::unique_ptr<T> RelayBaglantisi::Bekle(std::chrono::milliseconds sure) {
  protokol::MesajPtr m = Oku(sure);
  auto* t = dynamic_cast<T*>(m.get());
  if (t == nullptr) {
    ADD_FAILURE() << "beklenen " << T().MesajTipi() << ", gelen "
                  << (m ? std::string(m->MesajTipi()) : std::string("hiçbir şey (bağlantı kapandı ya da süre doldu)"));
    return nullptr;
  }
  (void)m.release();
  return std::unique_ptr<T>(t);
}

}  // namespace yorvel::uctan
