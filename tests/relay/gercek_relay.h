// The real vori-relay as a child process on loopback, and a WebSocket client that speaks to it as an
// agent would: shared by the tests that drive the binary.
#pragma once


#include <signal.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/x509v3.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "ortak/cocuk_surec_linux.h"
#include "ortak/gecici_dizin.h"
#include "protokol/base64.h"
#include "protokol/imza.h"
#include "protokol/mesaj.h"
#include "relay/api/jeton.h"
#include "relay/api/operator_istemci.h"
#include "relay/depo/veri_dizini.h"

namespace yorvel::relay::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

using yorvel::test::Akis;
using yorvel::test::Cocuk;

// Runs a program to its end: exit code and standard output.
inline std::pair<int, std::string> calistir(const std::vector<std::string>& arg) {
  yorvel::test::Bitis b = yorvel::test::Calistir(arg, {});
  return {b.kod, b.cikti};
}

// vori-relay as a child process; its "hazir" line gives the addresses, its log is kept.
class RelaySureci {
 public:
  // `ek`: further flags.
  explicit RelaySureci(const std::string& veri, const std::vector<std::string>& ek = {})
      : surec_(argumanlar(veri, ek), {}) {
    auto m = surec_.Bekle(std::regex(R"(hazir relay=wss://127\.0\.0\.1:(\d+)/vori/ws api=(\S+) ca=(\S+)\n)"),
                          Akis::Cikti, std::chrono::seconds(20));
    EXPECT_TRUE(m.has_value()) << "hazir satırı gelmedi: " << surec_.Cikti() << surec_.HataCiktisi();
    if (!m) return;
    port = (*m)[1];
    api = (*m)[2];
    ca = (*m)[3];
    EXPECT_NE(surec_.Cikti().find("VORI_GELISTIRME=1 SSL_CERT_FILE=" + ca + " yorvel --relay wss://127.0.0.1:" + port +
                                  "/vori/ws"),
              std::string::npos);
  }
  ~RelaySureci() {
    if (olduruldu_) return;
    surec_.SinyalGonder(SIGTERM);
    EXPECT_EQ(surec_.Bitir(), 0) << surec_.HataCiktisi();
  }
  // Ends it at once with SIGKILL, as a crash or a power cut of the process would.
  void Oldur() {
    surec_.SinyalGonder(SIGKILL);
    surec_.Bitir();
    olduruldu_ = true;
  }
  // Waits until the relay has logged the end of `adet` connections.
  bool KapananBaglantilar(size_t adet) {
    return surec_.BekleAdet("bağlantı kapandı", adet, Akis::Hata, std::chrono::seconds(20));
  }
  std::string HataCiktisi() const { return surec_.HataCiktisi(); }
  bool GunlukBekle(const std::string& parca) { return surec_.BekleMetin(parca, Akis::Hata, std::chrono::seconds(20)); }
  std::string port, api, ca;

 private:
  static std::vector<std::string> argumanlar(const std::string& veri, const std::vector<std::string>& ek) {
    std::vector<std::string> a{VORI_RELAY_YOLU, "--veri", veri, "--dinle", "127.0.0.1:0", "--api", "127.0.0.1:0"};
    a.insert(a.end(), ek.begin(), ek.end());
    return a;
  }
  Cocuk surec_;
  bool olduruldu_ = false;
};

// A WebSocket client that trusts only the relay's CA and checks the address in its certificate.
class Istemci {
 public:
  // `kaynak`: the loopback address it connects from (127.0.0.2 and on), so that the relay's budget
  // per source address does not limit a test of many registrations.
  Istemci(const std::string& port, const std::string& ca, const std::string& kaynak = "127.0.0.1")
      : tls_(asio::ssl::context::tls_client), ws_(io_, tls_) {
    tls_.load_verify_file(ca);
    tls_.set_verify_mode(asio::ssl::verify_peer);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ws_.next_layer().native_handle()), "127.0.0.1");
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
    auto& soket = beast::get_lowest_layer(ws_).socket();
    soket.open(asio::ip::tcp::v4());
    soket.bind({asio::ip::make_address(kaynak), 0});
    soket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port))});
    ws_.next_layer().handshake(asio::ssl::stream_base::client);
    beast::get_lowest_layer(ws_).expires_never();
    ws_.handshake("127.0.0.1:" + port, "/vori/ws");
    ws_.text(true);
  }
  void Gonder(const protokol::Mesaj& m) {
    auto p = protokol::Paketle(&m);
    ASSERT_TRUE(p.Tamam()) << p.hata().Metin();
    ws_.write(asio::buffer(*p));
  }
  // One frame of either kind; a write the relay cuts short is no error here.
  void Ham(const std::string& s, bool metin = true) {
    beast::error_code ec;
    ws_.text(metin);
    ws_.write(asio::buffer(s), ec);
    ws_.text(true);
  }
  // One text frame; false once the relay has dropped the connection.
  bool Dene(const std::string& s) {
    beast::error_code ec;
    ws_.write(asio::buffer(s), ec);
    return !ec;
  }
  // The first fragment of a message that goes on (fin unset); false once the relay has dropped the
  // connection.
  bool ParcaGonder(const std::string& s) {
    beast::error_code ec;
    ws_.write_some(false, asio::buffer(s), ec);
    return !ec;
  }
  std::uint16_t YerelPort() { return beast::get_lowest_layer(ws_).socket().local_endpoint().port(); }
  // Ends the sending direction at the TCP level (no TLS or WebSocket close).
  void YariKapat() {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  }
  // Drops the connection with a reset.
  void Sifirla() {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().set_option(asio::socket_base::linger(true, 0), ec);
    beast::get_lowest_layer(ws_).socket().close(ec);
  }
  // The next message, validated; nullptr when the connection ended instead.
  protokol::MesajPtr Oku() {
    beast::flat_buffer b;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
    ws_.read(b, ec);
    if (ec) return nullptr;
    EXPECT_TRUE(ws_.got_text());
    auto m = protokol::Coz(beast::buffers_to_string(b.data()));
    EXPECT_TRUE(m.Tamam()) << m.hata().Metin();
    return m ? std::move(*m) : nullptr;
  }
  template <class T>
  std::unique_ptr<T> Bekle() {
    auto m = Oku();
    auto* t = dynamic_cast<T*>(m.get());
    EXPECT_NE(t, nullptr) << (m ? std::string(m->MesajTipi()) : "bağlantı kapandı");
    if (t == nullptr) return nullptr;
    m.release();
    return std::unique_ptr<T>(t);
  }

 private:
  asio::io_context io_;
  asio::ssl::context tls_;
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws_;
};

inline protokol::Kayit kayitMesaji(const protokol::AnahtarCifti& a) {
  protokol::Kayit k;
  k.Proto = 1;
  k.Pubkey = protokol::PubkeyKodla(a.genel);
  k.Platform = "windows";
  k.Ad = "PC-TLS";
  k.Surum = "1.0.0";
  k.Yetenekler = std::vector<std::string>{"sistem_bilgisi", "ekran_goruntusu"};
  return k;
}

// The challenge answered with `imzalayan`'s key; the relay's answer.
inline protokol::MesajPtr kayitOl(Istemci& c, const protokol::AnahtarCifti& a, const protokol::AnahtarCifti& imzalayan,
                           const std::string& relayUrl) {
  c.Gonder(kayitMesaji(a));
  auto meydan = c.Bekle<protokol::Meydan>();
  if (!meydan) return nullptr;
  auto host = protokol::RelayHost(relayUrl);
  auto nonce = protokol::NonceCoz(meydan->Nonce);
  auto imza = protokol::Imzala(imzalayan.ozel, protokol::MeydanMesaji(*nonce, *host, meydan->Zaman));
  protokol::Imza i;
  i.Imza = *imza;
  c.Gonder(i);
  return c.Oku();
}


inline std::string kodu(const protokol::MesajPtr& m) {
  auto* ok = dynamic_cast<const protokol::KayitOk*>(m.get());
  EXPECT_NE(ok, nullptr) << (m ? std::string(m->MesajTipi()) : "yanıt yok");
  return ok ? ok->Kod : std::string();
}

}  // namespace yorvel::relay::test
