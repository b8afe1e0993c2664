// The transport on Linux: a WebSocket over TLS with Boost.Beast and OpenSSL. Each connection owns
// an I/O context run by one thread of its own; callers hand operations to that thread and wait
// for them, and a context that ends closes the socket there, which aborts whatever is pending.

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "baglanti/canli_tutma.h"
#include "baglanti/tasima.h"
#include "baglanti/vekil.h"
#include "protokol/url.h"

namespace yorvel::baglanti {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

std::string ortamOku(const char* ad) {
  const char* v = std::getenv(ad);
  return v ? v : "";
}

bool ipMi(const std::string& host) {
  error_code ec;
  (void)asio::ip::make_address(host, ec);
  return !ec;
}

class BeastBaglanti final : public Baglanti {
 public:
  BeastBaglanti() : is_(asio::make_work_guard(io_)), tls_(ssl::context::tls_client) {
    calisan_ = std::thread([this] { io_.run(); });
  }

  ~BeastBaglanti() override {
    asio::post(io_, [this] { kir(); });
    is_.reset();
    io_.stop();
    calisan_.join();
  }

  Hata Kur(const BaglamPtr& baglam, std::string_view adres) {
    auto url = protokol::UrlCoz(adres);
    if (!url) return Hata::Sar("baglanti: relay adresi çözümlenemedi: ", url.hata());
    if (url->sema != "wss") return Hata::Yeni("baglanti: yalnız wss:// adresleri desteklenir");
    if (url->host.empty()) return Hata::Yeni("baglanti: relay adresi host içermiyor");
    host_ = url->host;
    port_ = url->port.empty() ? "443" : url->port;
    std::string hedef = url->yol.empty() ? "/" : url->yol;
    if (!url->sorgu.empty()) hedef += "?" + url->sorgu;

    auto vekil = VekilSec(host_, port_, ortamOku);
    if (!vekil) return vekil.hata();

    if (Hata h = tlsHazirla(); h) return h;
    ws_.emplace(io_, tls_);

    const std::string cozulecekHost = *vekil ? (*vekil)->host : host_;
    const std::string cozulecekPort = *vekil ? (*vekil)->port : port_;
    tcp::resolver::results_type adresler;
    Hata h = bekle(baglam, "ad çözülemedi", [&](auto bitti) {
      cozucu_.async_resolve(cozulecekHost, cozulecekPort,
                            [&, bitti](error_code ec, tcp::resolver::results_type r) {
                              adresler = std::move(r);
                              bitti(ec);
                            });
    });
    if (h) return h;

    h = bekle(baglam, "bağlanılamadı", [&](auto bitti) {
      beast::get_lowest_layer(*ws_).async_connect(adresler, [this, bitti](error_code ec, const tcp::endpoint&) {
        if (!ec) {
          auto& soket = beast::get_lowest_layer(*ws_).socket();
          error_code yok;
          soket.set_option(tcp::no_delay(true), yok);
          // A failure here leaves a working connection that only a dead path would outlast;
          // on a connected TCP socket it does not happen.
          (void)CanliTutmaAc(static_cast<std::uintptr_t>(soket.native_handle()));
        }
        bitti(ec);
      });
    });
    if (h) return h;

    if (*vekil) {
      if (Hata t = tunelAc(baglam, **vekil); t) return t;
    }

    SSL* s = ws_->next_layer().native_handle();
    if (!ipMi(host_)) SSL_set_tlsext_host_name(s, host_.c_str());
    X509_VERIFY_PARAM* param = SSL_get0_param(s);
    if (ipMi(host_)) {
      X509_VERIFY_PARAM_set1_ip_asc(param, host_.c_str());
    } else {
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      X509_VERIFY_PARAM_set1_host(param, host_.c_str(), 0);
    }
    h = bekle(baglam, "TLS kurulamadı", [&](auto bitti) {
      ws_->next_layer().async_handshake(ssl::stream_base::client, [bitti](error_code ec) { bitti(ec); });
    });
    if (h) return h;

    ws_->set_option(websocket::stream_base::decorator(
        [](websocket::request_type& istek) { istek.erase(beast::http::field::user_agent); }));
    ws_->read_message_max(kEnBuyukMesaj);
    ws_->write_buffer_bytes(1u << 20);
    ws_->text(true);
    std::string hostBasligi = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
    if (port_ != "443") hostBasligi += ":" + port_;
    h = bekle(baglam, "WebSocket kurulamadı", [&](auto bitti) {
      ws_->async_handshake(hostBasligi, hedef, [bitti](error_code ec) { bitti(ec); });
    });
    if (h) return h;
    // When the relay breaks the protocol (an oversized or malformed frame) the stream answers with
    // a close frame and waits for the relay's reply before it reports the failure. A relay that
    // stays silent must not hold the reader forever: the closing gets a short limit of its own.
    // No idle limit: the supervisor decides how long a quiet connection may live.
    websocket::stream_base::timeout sinirlar{};
    sinirlar.handshake_timeout = std::chrono::seconds(2);
    sinirlar.idle_timeout = websocket::stream_base::none();
    sinirlar.keep_alive_pings = false;
    asio::post(io_, [this, sinirlar] {
      ws_->set_option(sinirlar);
      yukseltildi_ = true;
    });
    return {};
  }

  void OkumaSiniri(std::size_t bayt) override {
    asio::post(io_, [this, bayt] { ws_->read_message_max(bayt); });
  }

  Beklenen<Cerceve> Oku(const BaglamPtr& baglam) override {
    std::string veri;
    bool metin = true;
    Hata h = bekle(baglam, "okunamadı", [&](auto bitti) {
      ws_->async_read(okumaTamponu_, [&, bitti](error_code ec, std::size_t) {
        if (!ec) {
          veri = beast::buffers_to_string(okumaTamponu_.data());
          okumaTamponu_.consume(okumaTamponu_.size());
          okumaTamponu_.shrink_to_fit();
          metin = ws_->got_text();
        }
        bitti(ec);
      });
    });
    if (h) return h;
    return Cerceve{metin ? CerceveTipi::Metin : CerceveTipi::Ikili, std::move(veri)};
  }

  Hata Yaz(const BaglamPtr& baglam, std::string_view veri) override {
    return bekle(baglam, "yazılamadı", [&](auto bitti) {
      ws_->text(true);
      ws_->async_write(asio::buffer(veri.data(), veri.size()), [bitti](error_code ec, std::size_t) { bitti(ec); });
    });
  }

  void Kapat() override {
    asio::post(io_, [this] { kir(); });
  }

 private:
  Hata tlsHazirla() {
    error_code ec;
    tls_.set_default_verify_paths(ec);  // honours SSL_CERT_FILE and SSL_CERT_DIR
    if (ec) return Hata::Yeni("baglanti: güvenilen sertifikalar yüklenemedi: " + ec.message());
    tls_.set_verify_mode(ssl::verify_peer);
    SSL_CTX_set_min_proto_version(tls_.native_handle(), TLS1_2_VERSION);
    return {};
  }

  Hata tunelAc(const BaglamPtr& baglam, const Vekil& vekil) {
    std::string istek = ConnectIstegi(vekil, host_, port_);
    Hata h = bekle(baglam, "vekil sunucuya yazılamadı", [&](auto bitti) {
      asio::async_write(beast::get_lowest_layer(*ws_), asio::buffer(istek),
                        [bitti](error_code ec, std::size_t) { bitti(ec); });
    });
    if (h) return h;
    // Read byte by byte up to the empty line so nothing of the TLS stream is consumed.
    std::string cevap;
    char c = 0;
    while (cevap.size() < 16384 && (cevap.size() < 4 || cevap.compare(cevap.size() - 4, 4, "\r\n\r\n") != 0)) {
      h = bekle(baglam, "vekil sunucu cevap vermedi", [&](auto bitti) {
        beast::get_lowest_layer(*ws_).async_read_some(asio::buffer(&c, 1), [bitti](error_code ec, std::size_t) {
          bitti(ec);
        });
      });
      if (h) return h;
      cevap.push_back(c);
    }
    return ConnectCevabi(cevap);
  }

  // The stream answers a protocol breach of the relay (an oversized or malformed frame) with a close
  // handshake and a TLS shutdown, and only then reports the failure; a relay that stays silent
  // would hold that forever. A connection that has been closing for two seconds is broken here.
  // I/O thread only.
  void kapanisiDenetle() {
    if (!yukseltildi_ || bozuk_ || ws_->is_open()) return;
    const auto simdi = std::chrono::steady_clock::now();
    if (!kapanisBasi_) {
      kapanisBasi_ = simdi;
    } else if (simdi - *kapanisBasi_ >= std::chrono::seconds(2)) {
      kir();
    }
  }

  // Breaks the connection; runs on the I/O thread only.
  void kir() {
    bozuk_ = true;
    cozucu_.cancel();
    if (ws_) {
      error_code ec;
      beast::get_lowest_layer(*ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
      beast::get_lowest_layer(*ws_).socket().close(ec);
    }
  }

  // Starts an operation on the I/O thread and waits for its end, or for `baglam` to end, which
  // breaks the connection (and so ends the operation).
  template <class Baslat>
  Hata bekle(const BaglamPtr& baglam, const char* ne, Baslat baslat) {
    struct Sonuc {
      error_code ec;
      SinyalPtr bitti = Sinyal::Yeni();
    };
    auto sonuc = std::make_shared<Sonuc>();
    auto bitti = [sonuc](error_code ec) {
      sonuc->ec = ec;
      sonuc->bitti->Ver();
    };
    asio::post(io_, [&, bitti] {
      if (bozuk_) {
        bitti(asio::error::not_connected);
        return;
      }
      baslat(bitti);
    });
    {
      auto abone = baglam->BitinceCagir([this] { asio::post(io_, [this] { kir(); }); });
      while (!sonuc->bitti->Bekle(std::chrono::seconds(1))) {
        asio::post(io_, [this] { kapanisiDenetle(); });
      }
    }
    if (!sonuc->ec) return {};
    asio::post(io_, [this] { kir(); });  // any failure leaves the connection unusable
    if (baglam->Bitti()) return Hata::Sar(std::string("baglanti: ") + ne + ": ", baglam->Neden());
    if (sonuc->ec == websocket::error::message_too_big) {
      return Hata::Yeni(std::string("baglanti: ") + ne + ": mesaj sınırı aşıldı");
    }
    if (sonuc->ec == websocket::error::closed) return Hata::Yeni(std::string("baglanti: ") + ne + ": bağlantı kapandı");
    return Hata::Yeni(std::string("baglanti: ") + ne + ": " + sonuc->ec.message());
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> is_;
  ssl::context tls_;
  std::optional<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> ws_;
  tcp::resolver cozucu_{io_};
  beast::flat_buffer okumaTamponu_;
  std::string host_, port_;
  bool bozuk_ = false;  // I/O thread only
  bool yukseltildi_ = false;  // I/O thread only: the WebSocket upgrade is done
  std::optional<std::chrono::steady_clock::time_point> kapanisBasi_;  // I/O thread only
  std::thread calisan_;
};

class BeastTasima final : public Tasima {
 public:
  Beklenen<BaglantiPtr> Bagla(const BaglamPtr& baglam, std::string_view url) override {
    auto b = std::make_shared<BeastBaglanti>();
    if (Hata h = b->Kur(baglam, url); h) return h;
    return BaglantiPtr(b);
  }
};

}  // namespace

std::shared_ptr<Tasima> YerelTasima() { return std::make_shared<BeastTasima>(); }

}  // namespace yorvel::baglanti
