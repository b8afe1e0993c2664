/*
 * Serves the operator HTTP API with one thread per accepted connection. An asio acceptor running
 * on its own thread hands each socket to a thread that reads requests with Beast, optionally
 * through TLS, passes them to ApiIsleyici and writes the replies. The connections share isler_
 * under kilit_: finished threads are reaped on the next accept, and at the connection limit the
 * oldest idle unauthorised connection is dropped. A streaming 200 reply turns its connection into
 * a server-sent-event stream fed from OlayGunlugu. Dinle must succeed before Baslat, and Durdur,
 * also run by the destructor, wakes and joins every thread.
 */
#include "relay/api/api_sunucu.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace yorvel::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// Live connections are counted at accept time, and entries already evicted or finished are not
// counted.
constexpr std::size_t kEnCokBaglanti = 32;
// The request body limit is 1 MiB. A larger body gets a 413 reply from hataYanitla.
constexpr std::uint64_t kEnBuyukGovde = 1u << 20;
constexpr long kYetkisizSure = 5;  // seconds per read or write before an authorised request
constexpr long kYetkiliSure = 35;  // above the longest poll
// Open event streams are counted in akislar_. A request beyond this limit gets a 503 reply instead
// of a stream.
constexpr int kEnCokAkis = 8;

// One event as server-sent-event lines (a line break inside the data would start a new field).
void olayEkle(std::string& parca, const Olay& o) {
  parca += "id: " + std::to_string(o.no) + "\n";
  std::size_t bas = 0;
  // Using <= guarantees at least one data line: "a\nb" gives "data: a" and "data: b", "a\n" gives
  // "data: a" and "data: ", and "" gives "data: ".
  while (bas <= o.json.size()) {
    const std::size_t son = std::min(o.json.find('\n', bas), o.json.size());
    parca += "data: " + o.json.substr(bas, son - bas) + "\n";
    bas = son + 1;
  }
  parca += "\n";
}
}  // namespace

ApiSunucu::ApiSunucu(ApiIsleyici& isleyici, OlayGunlugu& olaylar, GunlukcuPtr log,
                     std::chrono::milliseconds akisYoklama)
    : isleyici_(isleyici), olaylar_(olaylar), log_(std::move(log)), akisYoklama_(akisYoklama), alici_(io_) {}

ApiSunucu::~ApiSunucu() { Durdur(); }

Hata ApiSunucu::Dinle(const tcp::endpoint& uc, asio::ssl::context* tls) {
  // Plain HTTP is accepted only on a loopback address.
  if (tls == nullptr && !uc.address().is_loopback()) {
    return Hata::Yeni("relay: yerel olmayan adreste (" + uc.address().to_string() +
                      ") operatör API'si yalnız TLS ile dinler");
  }
  tls_ = tls;
  beast::error_code ec;
  alici_.open(uc.protocol(), ec);
  // Each step runs only while ec is clear, so the first failing step's message is the one
  // reported.
  if (!ec) alici_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) alici_.bind(uc, ec);
  if (!ec) alici_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return Hata::Yeni("relay: API " + uc.address().to_string() + ":" + std::to_string(uc.port()) +
                            " dinlenemedi: " + ec.message());
  return {};
}

std::uint16_t ApiSunucu::Port() const {
  beast::error_code ec;
  // Any error is ignored here, and the port of the endpoint returned is used as it stands.
  return alici_.local_endpoint(ec).port();
}

void ApiSunucu::Baslat() {
  // The accept is queued before io_.run starts, so run has pending work and does not return at
  // once.
  kabulEt();
  kabulcu_ = std::thread([this] { io_.run(); });
}

void ApiSunucu::kabulEt() {
  alici_.async_accept([this](beast::error_code ec, tcp::socket soket) {
    if (ec) return;  // closed at shutdown
    std::lock_guard<std::mutex> k(kilit_);
    // After Durdur the new socket is not used and closes when it goes out of scope.
    if (durdu_) return;
    // Entries whose threads have set bitti are joined and removed here; no other place reaps them
    // while the server runs.
    isler_.remove_if([](Is& is) {
      if (!is.bitti) return false;
      is.t.join();
      return true;
    });
    std::size_t acik = 0;
    Is* kovulacak = nullptr;  // the oldest connection that is idle and has not been authorised
    for (Is& is : isler_) {
      if (is.kovuldu || is.bitti) continue;
      ++acik;
      if (kovulacak == nullptr && !is.yetkili && !is.isliyor) kovulacak = &is;
    }
    // Only an idle connection that has not been authorised can be evicted. Shutting its socket
    // down wakes its blocked read, and its thread is reaped on a later accept. If every live
    // connection is busy or authorised, the new socket is closed instead.
    if (acik >= kEnCokBaglanti && kovulacak != nullptr) {
      log_->Uyari("API bağlantı sınırı dolu, yetkisiz boşta bağlantı kesildi");
      kovulacak->kovuldu = true;
      ::shutdown(kovulacak->soket->native_handle(), SHUT_RDWR);
      --acik;
    }
    if (acik >= kEnCokBaglanti) {
      log_->Uyari("API bağlantı sınırı dolu, bağlantı kapatıldı");
    } else {
      Is& is = isler_.emplace_back();
      is.soket = std::make_shared<tcp::socket>(std::move(soket));
      // The thread keeps a reference to its own entry, which remains in isler_ until it is reaped
      // after bitti is set.
      is.t = std::thread([this, &is] {
        hizmetEt(is);
        is.bitti = true;
      });
    }
    // Re-arms the accept for the next connection.
    kabulEt();
  });
}

template <class Akis, class SureKoy>
void ApiSunucu::sun(Is& is, Akis& akis, const std::string& uzakAdres, bool tls, const SureKoy& sureKoy) {
  // The buffer persists across requests, so bytes already read past one request start the next
  // one.
  beast::flat_buffer tampon;
  for (;;) {
    http::request_parser<http::string_body> ayristirici;
    ayristirici.body_limit(kEnBuyukGovde);
    beast::error_code ec;
    http::read(akis, tampon, ayristirici, ec);
    if (ec) {
      // A request the parser refuses is told why before the connection closes; a connection that
      // failed or went quiet is simply closed.
      if (ec.category() == http::make_error_code(http::error::body_limit).category()) hataYanitla(akis, ec);
      break;
    }
    // While isliyor is set, this connection cannot be evicted.
    is.isliyor = true;
    const auto& istek = ayristirici.get();
    ApiIstek a{std::string(istek.method_string()), std::string(istek.target()), istek.body(),
               std::string(istek[http::field::authorization]), uzakAdres, std::string(istek[http::field::cookie]),
               std::string(istek["X-CSRF-Token"]), tls, std::string(istek["Last-Event-ID"])};
    ApiCevap c = isleyici_.Isle(a);
    // The first request carrying recognised credentials raises this connection's timeouts from 5
    // to 35 seconds for the rest of its life.
    if (c.tanindi && !is.yetkili) {
      is.yetkili = true;
      sureKoy(kYetkiliSure);
    }
    log_->Bilgi("API isteği", {Alan("yontem", a.yontem), Alan("yol", a.hedef.substr(0, a.hedef.find('?'))),
                              Alan("durum", c.durum)});
    // fetch_add reserves a slot before the check: the ninth concurrent stream sees 8, gives its
    // slot back and gets 503. A stream that ran ends its connection.
    if (c.akis && c.durum == 200 && akislar_.fetch_add(1) < kEnCokAkis) {
      akisGonder(akis, a, c.akisSonra);
      --akislar_;
      break;
    }
    if (c.akis && c.durum == 200) {
      --akislar_;
      c = ApiCevap(503, "{\"hata\":\"relay: açık akış sınırı dolu\"}");
    }
    // The reply reuses the request's HTTP version and honours its keep-alive setting.
    http::response<http::string_body> cevap{static_cast<http::status>(c.durum), istek.version()};
    cevap.set(http::field::content_type, c.tur);
    cevap.set(http::field::cache_control, "no-store");
    for (const auto& [ad, deger] : c.basliklar) cevap.insert(ad, deger);
    cevap.keep_alive(istek.keep_alive());
    cevap.body() = std::move(c.govde);
    cevap.prepare_payload();
    http::write(akis, cevap, ec);
    is.isliyor = false;
    if (ec || !cevap.keep_alive()) break;
  }
}

template <class Akis>
void ApiSunucu::hataYanitla(Akis& akis, const beast::error_code& neden) {
  int durum = 400;
  std::string govde = "{\"hata\":\"relay: HTTP isteği çözümlenemedi\"}";
  // Status 413 is for an oversized body, 431 for oversized headers and 400 for any other parse
  // failure. A peer that closed mid-request gets no reply.
  if (neden == http::error::body_limit) {
    durum = 413;
    govde = "{\"hata\":\"relay: istek gövdesi en çok " + std::to_string(kEnBuyukGovde) + " bayt olabilir\"}";
  } else if (neden == http::error::header_limit) {
    durum = 431;
    govde = "{\"hata\":\"relay: istek başlıkları çok büyük\"}";
  } else if (neden == http::error::end_of_stream || neden == http::error::partial_message) {
    return;  // the peer went away
  }
  // Version 11 means HTTP/1.1. The connection is closed after this reply.
  http::response<http::string_body> cevap{static_cast<http::status>(durum), 11};
  cevap.set(http::field::content_type, "application/json; charset=utf-8");
  cevap.set(http::field::cache_control, "no-store");
  cevap.keep_alive(false);
  cevap.body() = std::move(govde);
  cevap.prepare_payload();
  beast::error_code ec;
  http::write(akis, cevap, ec);
}

template <class Akis>
void ApiSunucu::akisGonder(Akis& akis, const ApiIstek& istek, std::uint64_t sonra) {
  beast::error_code ec;
  // The headers are written by hand because the stream body has no length. Connection: close means
  // the socket ends when the stream does.
  asio::write(akis,
              asio::buffer(std::string_view("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n"
                                            "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
                                            "Connection: close\r\n\r\n")),
              ec);
  while (!ec && !duruyor_) {
    // Authorisation is checked again on each round, so a revoked login ends the stream within one
    // poll.
    const std::optional<ApiKimlik> kim = isleyici_.HalaYetkili(istek);
    if (!kim) {
      // Logged out, expired, revoked or demoted: the page is told, and must not reconnect.
      asio::write(akis, asio::buffer(std::string_view("event: bitti\ndata: {}\n\n")), ec);
      break;
    }
    // Waits up to akisYoklama_ for events numbered after sonra. A nonzero kayip is reported as its
    // own "kayip" event.
    auto okunan = olaylar_.Oku(sonra, akisYoklama_);
    if (duruyor_) break;
    std::string parca;
    if (okunan.kayip > 0) parca += "event: kayip\ndata: {\"kayip\":" + std::to_string(okunan.kayip) + "}\n\n";
    // sonra moves to the last event read, even if AkisOlaylari filters some out, so filtered
    // events are not read again.
    if (!okunan.olaylar.empty()) sonra = okunan.olaylar.back().no;
    for (const Olay& o : isleyici_.AkisOlaylari(*kim, std::move(okunan.olaylar))) olayEkle(parca, o);
    if (parca.empty()) parca = ":\n\n";  // finds a client that has gone
    asio::write(akis, asio::buffer(parca), ec);
  }
}

void ApiSunucu::hizmetEt(Is& is) {
  tcp::socket& s = *is.soket;
  // Kernel socket timeouts make a blocking read or write fail once the peer has been silent for
  // the given number of seconds.
  const auto sureKoy = [&s](long saniye) {
    timeval zaman{};
    zaman.tv_sec = saniye;
    ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &zaman, sizeof zaman);
    ::setsockopt(s.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &zaman, sizeof zaman);
  };
  sureKoy(kYetkisizSure);
  boost::system::error_code uzakHata;
  const auto uzak = s.remote_endpoint(uzakHata);
  // An empty address is used when the peer's endpoint cannot be read.
  const std::string uzakAdres = uzakHata ? std::string() : uzak.address().to_string();
  if (tls_ == nullptr) {
    sun(is, s, uzakAdres, false, sureKoy);
  } else {
    asio::ssl::stream<tcp::socket&> akis(s, *tls_);
    beast::error_code ec;
    // A failed TLS handshake closes the connection without any reply.
    akis.handshake(asio::ssl::stream_base::server, ec);
    if (!ec) {
      sun(is, akis, uzakAdres, true, sureKoy);
      akis.shutdown(ec);
    }
  }
  // Closed when the finished thread is reaped: the handle stays valid for Durdur until then.
  beast::error_code ec;
  s.shutdown(tcp::socket::shutdown_both, ec);
}

void ApiSunucu::Durdur() {
  {
    std::lock_guard<std::mutex> k(kilit_);
    // A second call does nothing, which covers an explicit Durdur followed by the destructor.
    if (durdu_) return;
    durdu_ = true;
    duruyor_ = true;
    // Wakes the threads blocked in a read or in a poll of the events.
    for (Is& is : isler_) ::shutdown(is.soket->native_handle(), SHUT_RDWR);
  }
  // Wakes any stream thread waiting in olaylar_.Oku.
  olaylar_.Durdur();
  // Closing the acceptor on the io_ thread cancels the pending accept, whose handler then returns,
  // so io_.run runs out of work and kabulcu_ can be joined.
  asio::post(io_, [this] {
    beast::error_code ec;
    alici_.close(ec);
  });
  if (kabulcu_.joinable()) kabulcu_.join();
  // The accept thread has been joined, so only this call still adds or removes entries. Each
  // connection thread is joined before the list is cleared.
  std::lock_guard<std::mutex> k(kilit_);
  for (Is& is : isler_) {
    if (is.t.joinable()) is.t.join();
  }
  isler_.clear();
}

}  // namespace yorvel::relay
