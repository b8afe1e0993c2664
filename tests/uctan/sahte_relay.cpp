#include "uctan/sahte_relay.h"

#include <boost/asio/write.hpp>
#include <fstream>
#include <stdexcept>

#include "protokol/base64.h"
#include "protokol/imza.h"
#include "uctan/sertifika.h"

namespace yorvel::uctan {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

}  // namespace

RelayBaglantisi::RelayBaglantisi(std::unique_ptr<asio::io_context> io, std::unique_ptr<WsAkisi> ws)
    : io_(std::move(io)), ws_(std::move(ws)) {}

RelayBaglantisi::~RelayBaglantisi() { Kapat(); }

// Starts one asynchronous operation and runs this connection's I/O until it ends or `sure` passes;
// a time-out breaks the connection.
template <class Baslat>
error_code RelayBaglantisi::bekle(Baslat baslat, std::chrono::milliseconds sure) {
  // Once closed, every wait fails at once, so later calls after a time-out or read error return
  // quickly.
  if (kapali_) return asio::error::not_connected;
  bool bitti = false;
  error_code sonuc;
  baslat([&](error_code ec, std::size_t) {
    bitti = true;
    sonuc = ec;
  });
  // run_for leaves the context stopped when it runs out of work, so it is restarted before every
  // run.
  io_->restart();
  io_->run_for(sure);
  if (bitti) return sonuc;
  // The handler captures locals by reference, so the socket is closed and the context run again
  // until the aborted handler has fired, before this frame returns.
  Kapat();
  io_->restart();
  io_->run_for(5s);  // lets the aborted operation finish
  return asio::error::timed_out;
}

std::optional<RelayBaglantisi::Cerceve> RelayBaglantisi::CerceveOku(std::chrono::milliseconds sure) {
  beast::flat_buffer tampon;
  error_code ec = bekle([&](auto bitti) { ws_->async_read(tampon, bitti); }, sure);
  // A failed read closes the connection, so later reads and writes fail fast.
  if (ec) {
    Kapat();
    return std::nullopt;
  }
  return Cerceve{ws_->got_text(), beast::buffers_to_string(tampon.data())};
}

protokol::MesajPtr RelayBaglantisi::Oku(std::chrono::milliseconds sure) {
  auto c = CerceveOku(sure);
  if (!c) return nullptr;
  // A binary frame is recorded as a failure but still decoded.
  EXPECT_TRUE(c->metin) << "ajan ikili çerçeve gönderdi";
  auto m = protokol::Coz(c->veri);
  EXPECT_TRUE(m.Tamam()) << "ajanın mesajı çözülemedi: " << c->veri << ": " << m.hata().Metin();
  return m ? std::move(*m) : nullptr;
}

bool RelayBaglantisi::Gonder(const protokol::Mesaj& mesaj) {
  // If packing fails, the failure is recorded and nothing is sent.
  auto p = protokol::Paketle(&mesaj);
  EXPECT_TRUE(p.Tamam()) << p.hata().Metin();
  return p && Ham(*p);
}

bool RelayBaglantisi::Ham(std::string_view veri, bool metin, std::chrono::milliseconds sure) {
  ws_->text(metin);
  error_code ec = bekle([&](auto bitti) { ws_->async_write(asio::buffer(veri.data(), veri.size()), bitti); }, sure);
  return !ec;
}

bool RelayBaglantisi::TlsHam(std::string_view veri) {
  // This writes below the WebSocket layer, straight into the TLS stream, so bytes that are not a
  // valid frame reach the agent.
  error_code ec = bekle(
      [&](auto bitti) { asio::async_write(ws_->next_layer(), asio::buffer(veri.data(), veri.size()), bitti); }, 10s);
  return !ec;
}

bool RelayBaglantisi::KapandiMi(std::chrono::milliseconds sure) {
  const auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    const auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
    // Frames that arrive are dropped, and each read waits only for what remains of `sure`.
    if (kalan <= 0ms) return false;
    beast::flat_buffer tampon;
    error_code ec = bekle([&](auto bitti) { ws_->async_read(tampon, bitti); }, kalan);
    if (ec == asio::error::timed_out) return false;
    // Any read error other than the time-out counts as the peer having closed.
    if (ec) {
      Kapat();
      return true;
    }
  }
}

void RelayBaglantisi::Kapat() {
  if (kapali_) return;
  kapali_ = true;
  error_code ec;
  // Errors go into ec and are ignored, so shutting down an already broken socket does not throw.
  beast::get_lowest_layer(*ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
  beast::get_lowest_layer(*ws_).socket().close(ec);
}

std::unique_ptr<protokol::Kayit> RelayBaglantisi::KayitAl(std::chrono::milliseconds sure) {
  auto kayit = Bekle<protokol::Kayit>(sure);
  if (!kayit) return nullptr;
  // The record must carry protocol 1, a decodable public key, a name and a version.
  EXPECT_EQ(kayit->Proto, 1);
  EXPECT_EQ(protokol::PubkeyCoz(kayit->Pubkey).Tamam(), true) << kayit->Pubkey;
  EXPECT_FALSE(kayit->Ad.empty());
  EXPECT_FALSE(kayit->Surum.empty());
  // Without a display the agent offers no dialog-bound commands.
  EXPECT_FALSE(kayit->UI);
  return kayit;
}

bool RelayBaglantisi::Dogrula(const protokol::Kayit& kayit, const std::string& kod, const std::string& takmaAd) {
  Baytlar nonce(32);
  EXPECT_FALSE(protokol::RastgeleDoldur(nonce));
  protokol::Meydan meydan;
  meydan.Nonce = protokol::Base64Kodla(nonce);
  meydan.Zaman = "2026-12-16T13:00:00Z ";  // signed byte for byte, trailing blank included
  if (!Gonder(meydan)) return false;
  auto imza = Bekle<protokol::Imza>();
  if (!imza) return false;
  auto genel = protokol::PubkeyCoz(kayit.Pubkey);
  if (!genel) return false;
  // The agent must have signed a message built from the nonce, the relay host and the exact time
  // text, so a difference in any of them fails the check.
  const Baytlar ileti = protokol::MeydanMesaji(nonce, "127.0.0.1", meydan.Zaman);
  EXPECT_TRUE(protokol::ImzaDogrula(*genel, ileti, imza->Imza)) << "imza geçersiz";
  // The check is repeated so that a bad signature is both recorded and stops the exchange before
  // KayitOk is sent.
  if (!protokol::ImzaDogrula(*genel, ileti, imza->Imza)) return false;
  protokol::KayitOk ok;
  ok.Kod = kod;
  ok.TakmaAd = takmaAd;
  return Gonder(ok);
}

std::unique_ptr<protokol::Kayit> RelayBaglantisi::Kaydet(const std::string& kod, const std::string& takmaAd) {
  auto kayit = KayitAl();
  // Any failed step yields null, with its reason already recorded by the failed expectation.
  if (!kayit || !Dogrula(*kayit, kod, takmaAd)) return nullptr;
  return kayit;
}

// dinleyici_ runs on io_, the relay's own context, which is used only for accepting.
SahteRelay::SahteRelay() : tls_(asio::ssl::context::tls_server), dinleyici_(io_) {
  const TestSertifikalari s = SertifikaUret();
  caDosyasi_ = dizin_.Yol() + "/ca.pem";
  std::ofstream(caDosyasi_) << s.caPem;
  tls_.use_certificate_chain(asio::buffer(s.sunucuPem));
  tls_.use_private_key(asio::buffer(s.sunucuAnahtarPem), asio::ssl::context::pem);
  // Port 0 lets the system choose a free port, which is read back for Adres.
  tcp::endpoint uc(asio::ip::make_address("127.0.0.1"), 0);
  dinleyici_.open(uc.protocol());
  dinleyici_.bind(uc);
  dinleyici_.listen();
  port_ = dinleyici_.local_endpoint().port();
}

SahteRelay::~SahteRelay() = default;

std::string SahteRelay::Adres() const { return "wss://127.0.0.1:" + std::to_string(port_) + "/vori/ws"; }

std::unique_ptr<RelayBaglantisi> SahteRelay::Kabul(std::chrono::milliseconds sure) {
  auto io = std::make_unique<asio::io_context>();
  std::optional<tcp::socket> soket;
  // The accepted socket is bound to the new per-connection context, while the accept itself runs
  // on io_.
  dinleyici_.async_accept(*io, [&](error_code ec, tcp::socket s) {
    if (!ec) soket.emplace(std::move(s));
  });
  io_.restart();
  io_.run_for(sure);
  if (!soket) {
    // Cancelling and running to the end lets the pending accept handler, which captures locals by
    // reference, finish before return.
    dinleyici_.cancel();
    io_.restart();
    io_.run();
    return nullptr;
  }
  auto ws = std::make_unique<RelayBaglantisi::WsAkisi>(std::move(*soket), tls_);
  ws->auto_fragment(false);
  // With fragmentation off each write goes out as one frame, and messages up to 64 MiB may be
  // read.
  ws->read_message_max(64u << 20);
  // The handshakes of one connection, with their own limit.
  bool bitti = false;
  error_code sonuc;
  auto* w = ws.get();
  // The WebSocket accept starts only after the TLS handshake succeeds, and both share the one
  // ten-second run of the connection's context.
  w->next_layer().async_handshake(asio::ssl::stream_base::server, [&](error_code ec) {
    if (ec) {
      bitti = true;
      sonuc = ec;
      return;
    }
    w->async_accept([&](error_code ec2) {
      bitti = true;
      sonuc = ec2;
    });
  });
  io->run_for(10s);
  if (!bitti || sonuc) {
    ADD_FAILURE() << "bağlantı kurulamadı: " << (bitti ? sonuc.message() : "süre doldu");
    error_code yok;
    // Closing and running briefly lets the pending handlers, which capture locals by reference,
    // finish before the stream is destroyed.
    beast::get_lowest_layer(*w).socket().close(yok);
    io->restart();
    io->run_for(2s);
    return nullptr;
  }
  return std::make_unique<RelayBaglantisi>(std::move(io), std::move(ws));
}

}  // namespace yorvel::uctan
