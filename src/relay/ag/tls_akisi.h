// The agents' TLS stream: OpenSSL reads and writes the TCP socket's descriptor itself and the
// stream keeps no buffers of its own, so an idle connection holds only OpenSSL's state (whose record
// buffers go back while idle with SSL_MODE_RELEASE_BUFFERS). Asio's SSL stream keeps two 17 KiB
// buffers for every connection, all its life. It is an asynchronous stream for Beast's HTTP and
// WebSocket layers; every operation runs on the socket's executor, one at a time per direction.
// OpenSSL writes with write(2): the program must ignore SIGPIPE.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/core/buffer_traits.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <cerrno>
#include <string>

namespace yorvel::relay {

class TlsAkisi {
 public:
  using executor_type = boost::asio::ip::tcp::socket::executor_type;
  using next_layer_type = boost::asio::ip::tcp::socket;

  TlsAkisi(boost::asio::ip::tcp::socket soket, boost::asio::ssl::context& tls)
      : soket_(std::move(soket)), ssl_(SSL_new(tls.native_handle())) {
    boost::system::error_code ec;
    soket_.non_blocking(true, ec);
    if (ssl_ != nullptr && (ec || SSL_set_fd(ssl_, static_cast<int>(soket_.native_handle())) != 1)) {
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
    if (ssl_ != nullptr) {
      SSL_set_accept_state(ssl_);
      SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
  }
  ~TlsAkisi() {
    if (ssl_ != nullptr) SSL_free(ssl_);
  }
  TlsAkisi(const TlsAkisi&) = delete;
  TlsAkisi& operator=(const TlsAkisi&) = delete;

  executor_type get_executor() noexcept { return soket_.get_executor(); }
  next_layer_type& next_layer() noexcept { return soket_; }

  // The server side of the handshake.
  template <class Token>
  auto async_handshake(Token&& token) {
    return calistir([this] { return SSL_do_handshake(ssl_); }, std::forward<Token>(token), true);
  }

  template <class Tampon, class Token>
  auto async_read_some(const Tampon& tampon, Token&& token) {
    const boost::asio::mutable_buffer b = boost::beast::buffers_front(tampon);
    return calistir(
        [this, b] { return SSL_read(ssl_, b.data(), static_cast<int>(std::min<std::size_t>(b.size(), 1u << 30))); },
        std::forward<Token>(token), b.size() == 0);
  }

  // Writes up to 16 KiB of the sequence as one record (a WebSocket frame's header and payload
  // together).
  template <class Tampon, class Token>
  auto async_write_some(const Tampon& tampon, Token&& token) {
    auto veri = std::make_shared<std::string>(boost::beast::buffer_bytes(boost::beast::buffers_prefix(16384, tampon)), '\0');
    boost::asio::buffer_copy(boost::asio::buffer(*veri), tampon);
    return calistir([this, veri] { return SSL_write(ssl_, veri->data(), static_cast<int>(veri->size())); },
                    std::forward<Token>(token), veri->empty());
  }

  // Sends the closing alert if the socket takes it at once, then closes the socket.
  void Kapat() {
    if (ssl_ != nullptr && SSL_is_init_finished(ssl_)) {
      ERR_clear_error();
      SSL_shutdown(ssl_);
      ERR_clear_error();
    }
    boost::system::error_code ec;
    soket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    soket_.close(ec);
  }

 private:
  // One OpenSSL call, repeated whenever the socket becomes ready for what it wants. The first try
  // runs from the executor, so the handler is never called inside the initiating function.
  template <class Islem>
  struct Adim {
    TlsAkisi& akis;
    Islem islem;
    bool bos;  // nothing to do: completes with 0
    bool basladi = false;

    template <class Self>
    void operator()(Self& self, boost::system::error_code ec = {}) {
      if (!basladi) {
        basladi = true;
        return boost::asio::post(akis.soket_.get_executor(), std::move(self));
      }
      if (ec) return self.complete(ec, 0);
      if (bos) return self.complete({}, 0);
      if (akis.ssl_ == nullptr) return self.complete(boost::asio::error::no_memory, 0);
      ERR_clear_error();
      errno = 0;
      const int r = islem();
      const int sistemHatasi = errno;
      if (r > 0) return self.complete({}, static_cast<std::size_t>(r));
      switch (SSL_get_error(akis.ssl_, r)) {
        case SSL_ERROR_WANT_READ:
          return akis.soket_.async_wait(boost::asio::socket_base::wait_read, std::move(self));
        case SSL_ERROR_WANT_WRITE:
          return akis.soket_.async_wait(boost::asio::socket_base::wait_write, std::move(self));
        case SSL_ERROR_ZERO_RETURN:
          return self.complete(boost::asio::error::eof, 0);
        case SSL_ERROR_SYSCALL:
          if (const unsigned long e = ERR_get_error(); e != 0) {
            return self.complete({static_cast<int>(e), boost::asio::error::get_ssl_category()}, 0);
          }
          if (sistemHatasi == 0 || r == 0) return self.complete(boost::asio::ssl::error::stream_truncated, 0);
          return self.complete({sistemHatasi, boost::system::system_category()}, 0);
        default: {
          const unsigned long e = ERR_get_error();
          return self.complete({static_cast<int>(e != 0 ? e : 1), boost::asio::error::get_ssl_category()}, 0);
        }
      }
    }
  };

  template <class Islem, class Token>
  auto calistir(Islem islem, Token&& token, bool bos) {
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        Adim<Islem>{*this, std::move(islem), bos}, token, soket_);
  }

  boost::asio::ip::tcp::socket soket_;
  SSL* ssl_;
};

// The WebSocket layer's end of a connection: the closing alert and the socket closed.
inline void teardown(boost::beast::role_type, TlsAkisi& akis, boost::system::error_code& ec) {
  akis.Kapat();
  ec = {};
}

template <class Isleyici>
void async_teardown(boost::beast::role_type, TlsAkisi& akis, Isleyici&& isleyici) {
  akis.Kapat();
  boost::asio::post(akis.get_executor(), [h = std::forward<Isleyici>(isleyici)]() mutable {
    h(boost::system::error_code{});
  });
}

}  // namespace yorvel::relay
