/*
 * A TLS WebSocket far end for the transport tests, served on loopback by one io_context on a
 * background thread. Connections on one port become Oturum objects: each does the TLS handshake,
 * then the WebSocket accept, then reads text commands and answers them through a write queue.
 * Connections on a second port are only held open. The constructor writes the generated CA to a
 * temporary directory, loads the server chain and key, binds both acceptors to port 0 and posts
 * the first accepts before the thread starts. The destructor stops the loop and joins the thread.
 */
#include "karsi_uc.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <thread>
#include <vector>

#include "ortak/gecici_dizin.h"
#include "uctan/sertifika.h"
#include "uctan/vekil_sunucu.h"

namespace yorvel::baglanti::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

class Oturum : public std::enable_shared_from_this<Oturum> {
 public:
  // `park`: where a connection that stopped reading is kept open (I/O thread only).
  Oturum(tcp::socket s, asio::ssl::context& tls, std::vector<std::shared_ptr<Oturum>>& park)
      : ws_(std::move(s), tls), zaman_(ws_.get_executor()), park_(park) {}

  void Baslat() {
    auto ben = shared_from_this();
    ws_.next_layer().async_handshake(asio::ssl::stream_base::server, [ben](error_code ec) {
      if (ec) return;
      // Incoming messages of up to 64 MiB (64 << 20) are accepted, and outgoing messages are split
      // into frames from a 1 MiB buffer.
      ben->ws_.read_message_max(64u << 20);
      ben->ws_.auto_fragment(true);
      ben->ws_.write_buffer_bytes(1u << 20);
      // A weak_ptr is used because the callback is stored inside ws_, which the session owns; a
      // shared_ptr here would form a cycle and keep the session alive forever.
      std::weak_ptr<Oturum> zayif = ben;
      ben->ws_.control_callback([zayif](websocket::frame_type tur, beast::string_view) {
        auto o = zayif.lock();
        if (o && tur == websocket::frame_type::pong) o->gonder("pong geldi", true);
      });
      ben->ws_.async_accept([ben](error_code ec2) {
        if (!ec2) ben->oku();
      });
    });
  }

 private:
  void oku() {
    auto ben = shared_from_this();
    ws_.async_read(tampon_, [ben](error_code ec, std::size_t) {
      if (ec) return;
      std::string m = beast::buffers_to_string(ben->tampon_.data());
      // Drains the whole buffer so that the next read does not start with this message still in
      // it.
      ben->tampon_.consume(ben->tampon_.size());
      if (ben->isle(m)) ben->oku();
    });
  }

  // False when reading stops.
  bool isle(const std::string& m) {
    // rfind at position 0 tests for a prefix; for example, "yanki abc" echoes back "abc".
    if (m.rfind("yanki ", 0) == 0) {
      gonder(m.substr(6), true);
    } else if (m.rfind("buyuk ", 0) == 0) {
      // "buyuk 5" answers with "xxxxx"; a count that does not parse gives 0 and an empty message.
      gonder(std::string(std::strtoull(m.c_str() + 6, nullptr, 10), 'x'), true);
    } else if (m == "ikili") {
      gonder(std::string("\x01\x02\x03", 3), false);
    } else if (m == "ping") {
      auto ben = shared_from_this();
      // Setting the expiry again cancels any earlier wait, whose handler then gets an error and
      // sends no ping.
      zaman_.expires_after(std::chrono::milliseconds(300));
      zaman_.async_wait([ben](error_code ec) {
        if (!ec) ben->ws_.async_ping({}, [](error_code) {});
      });
    } else if (m == "okuma") {
      park_.push_back(shared_from_this());  // nothing pending keeps it alive; closing would reset
      return false;
    }
    return true;
  }

  void gonder(std::string veri, bool metin) {
    kuyruk_.emplace_back(std::move(veri), metin);
    // Only the first queued message starts a write, so at most one async_write is in flight; the
    // rest are sent from the completion handler.
    if (kuyruk_.size() == 1) yaz();
  }

  void yaz() {
    auto ben = shared_from_this();
    // The text or binary mode is set per message, just before its own write.
    ws_.text(kuyruk_.front().second);
    ws_.async_write(asio::buffer(kuyruk_.front().first), [ben](error_code ec, std::size_t) {
      if (ec) return;
      ben->kuyruk_.pop_front();
      if (!ben->kuyruk_.empty()) ben->yaz();
    });
  }

  websocket::stream<beast::ssl_stream<tcp::socket>> ws_;
  asio::steady_timer zaman_;
  // Refers to Ic::park, which outlives every session.
  std::vector<std::shared_ptr<Oturum>>& park_;
  beast::flat_buffer tampon_;
  std::deque<std::pair<std::string, bool>> kuyruk_;
};

}  // namespace

struct KarsiUc::Ic {
  yorvel::test::GeciciDizin dizin;
  std::string caDosyasi;
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor alici{io};
  tcp::acceptor sessiz{io};
  std::vector<tcp::socket> sessizler;
  std::vector<std::shared_ptr<Oturum>> park;
  uctan::VekilSunucu vekil{"destek", "p@ss:1"};
  std::thread calisan;

  void kabulEt() {
    alici.async_accept([this](error_code ec, tcp::socket s) {
      // An accept error ends the loop; otherwise the handler re-arms itself after each connection.
      if (ec) return;
      std::make_shared<Oturum>(std::move(s), tls, park)->Baslat();
      kabulEt();
    });
  }
  void sessizKabul() {
    sessiz.async_accept([this](error_code ec, tcp::socket s) {
      if (ec) return;
      // These sockets are kept open but are never read or written.
      sessizler.push_back(std::move(s));
      sessizKabul();
    });
  }
};

KarsiUc::KarsiUc() : ic_(std::make_unique<Ic>()) {
  const uctan::TestSertifikalari s = uctan::SertifikaUret();
  ic_->caDosyasi = ic_->dizin.Yol() + "/ca.pem";
  std::ofstream(ic_->caDosyasi) << s.caPem;
  ic_->tls.use_certificate_chain(asio::buffer(s.sunucuPem));
  ic_->tls.use_private_key(asio::buffer(s.sunucuAnahtarPem), asio::ssl::context::pem);
  for (tcp::acceptor* a : {&ic_->alici, &ic_->sessiz}) {
    tcp::endpoint uc(asio::ip::make_address("127.0.0.1"), 0);
    a->open(uc.protocol());
    a->bind(uc);
    a->listen();
  }
  ic_->kabulEt();
  ic_->sessizKabul();
  // The thread starts last, so run() already has the posted accepts and does not return at once.
  ic_->calisan = std::thread([this] { ic_->io.run(); });
}

KarsiUc::~KarsiUc() {
  // stop() makes run() return; the join must finish before Ic and its sockets are destroyed.
  ic_->io.stop();
  ic_->calisan.join();
}

std::string KarsiUc::Adres() const {
  // The port is read back from the acceptor because it was bound to port 0.
  return "wss://localhost:" + std::to_string(ic_->alici.local_endpoint().port()) + "/";
}
const std::string& KarsiUc::CaDosyasi() const { return ic_->caDosyasi; }
unsigned short KarsiUc::SessizPort() const { return ic_->sessiz.local_endpoint().port(); }
unsigned short KarsiUc::VekilPort() const { return ic_->vekil.Port(); }

}  // namespace yorvel::baglanti::test
