#include "relay/ag/ws_sunucu.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <optional>

#include "relay/ag/tls_akisi.h"

namespace yorvel::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {
// What may wait to be written to one peer. The relay's frames are small (a challenge, a request, a
// command); only a peer that does not read comes near either limit.
constexpr std::size_t kEnBuyukKuyruk = 16u << 20;
constexpr std::size_t kEnCokKuyrukCercevesi = 4096;

// An allocator that adds what it hands out to a shared count: the bytes of the frames being read.
template <class T>
struct SayanAyirici {
  using value_type = T;
  std::atomic<std::int64_t>* sayac;
  explicit SayanAyirici(std::atomic<std::int64_t>* s) : sayac(s) {}
  template <class U>
  SayanAyirici(const SayanAyirici<U>& o) : sayac(o.sayac) {}  // NOLINT: rebinding converts implicitly
  T* allocate(std::size_t n) {
    T* p = std::allocator<T>().allocate(n);
    sayac->fetch_add(static_cast<std::int64_t>(n * sizeof(T)));
    return p;
  }
  void deallocate(T* p, std::size_t n) {
    sayac->fetch_sub(static_cast<std::int64_t>(n * sizeof(T)));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const SayanAyirici<U>& o) const { return sayac == o.sayac; }
};

using OkumaTamponu = beast::basic_flat_buffer<SayanAyirici<char>>;

}  // namespace

// The server's counts, shared with its connections (which may outlive it by a moment).
struct WsSayaclari {
  const WsSinirlari sinir;
  std::atomic<std::int64_t> okumaBayti{0};
  std::mutex kilit;
  std::size_t baglanti = 0, kayitsiz = 0;
  std::map<std::string, std::size_t> kaynakKayitsiz;

  explicit WsSayaclari(WsSinirlari s) : sinir(s) {}

  // A place for a new, unregistered connection from `kaynak`; false at any cap.
  bool Al(const std::string& kaynak) {
    std::lock_guard<std::mutex> k(kilit);
    std::size_t& buKaynak = kaynakKayitsiz[kaynak];
    if (baglanti >= sinir.enCokBaglanti || kayitsiz >= sinir.enCokKayitsiz ||
        buKaynak >= sinir.kaynakBasinaKayitsiz) {
      if (buKaynak == 0) kaynakKayitsiz.erase(kaynak);
      return false;
    }
    ++baglanti;
    ++kayitsiz;
    ++buKaynak;
    return true;
  }
  void KayitsizBirak(const std::string& kaynak) {
    std::lock_guard<std::mutex> k(kilit);
    --kayitsiz;
    auto it = kaynakKayitsiz.find(kaynak);
    if (--it->second == 0) kaynakKayitsiz.erase(it);
  }
  void BaglantiBirak() {
    std::lock_guard<std::mutex> k(kilit);
    --baglanti;
  }
};

// One agent connection: TLS handshake, the upgrade on the right path, then reading frames into the
// core and writing the core's frames in order.
class WsBaglanti : public BaglantiUcu, public std::enable_shared_from_this<WsBaglanti> {
 public:
  // Holds one place of `sayac` (taken by the caller) until it ends.
  WsBaglanti(tcp::socket soket, std::string kaynak, asio::ssl::context& tls, Relay& relay, GunlukcuPtr log,
             std::shared_ptr<WsSayaclari> sayac)
      : ws_(std::move(soket), tls),
        kaynak_(std::move(kaynak)),
        relay_(relay),
        log_(std::move(log)),
        sayac_(std::move(sayac)),
        okuma_(SayanAyirici<char>(&sayac_->okumaBayti)) {}

  ~WsBaglanti() override {
    if (!kayitliSayildi_) sayac_->KayitsizBirak(kaynak_);
    sayac_->BaglantiBirak();
  }

  // Called by the core, on this connection's strand, while it handles the frame that completed
  // the registration.
  void KayitOldu() override { kayitOldu_ = true; }

  // The TLS handshake and the upgrade request get 10 s together.
  void Baslat() {
    sure_ = std::make_unique<asio::steady_timer>(ws_.get_executor(), std::chrono::seconds(10));
    sure_->async_wait([w = weak_from_this()](beast::error_code ec) {
      if (auto self = w.lock(); self && !ec) self->kes();
    });
    ws_.next_layer().async_handshake(
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->tlsBitti(ec); });
  }

  void Gonder(std::string cerceve) override {
    asio::post(ws_.get_executor(), [self = shared_from_this(), c = std::move(cerceve)]() mutable {
      self->kuyrugaEkle(std::move(c));
    });
  }

  void Kapat() override {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      self->kapatilacak_ = true;
      self->yaz();
    });
  }

  // Drops the connection at once (server shutdown).
  void Kes() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->kes(); });
  }

 private:
  void tlsBitti(beast::error_code ec) {
    if (ec) {
      log_->Uyari("TLS el sıkışması başarısız", {Alan("hata", ec.message())});
      return;
    }
    ayristirici_.emplace();
    ayristirici_->header_limit(8u << 10);
    ayristirici_->body_limit(kKayitsizEnBuyukCerceve);  // an upgrade request carries none
    http::async_read(ws_.next_layer(), okuma_, *ayristirici_,
                     [self = shared_from_this()](beast::error_code e, std::size_t) { self->httpOkundu(e); });
  }

  void httpOkundu(beast::error_code ec) {
    if (ec) return;
    istek_ = ayristirici_->release();
    ayristirici_.reset();
    if (!websocket::is_upgrade(istek_) || istek_.target() != kWsYolu) {
      cevap_.emplace(http::status::not_found, istek_.version());
      cevap_->set(http::field::connection, "close");
      cevap_->set(http::field::content_type, "text/plain; charset=utf-8");
      cevap_->body() = "yalnız WebSocket: " + std::string(kWsYolu) + "\n";
      cevap_->prepare_payload();
      http::async_write(ws_.next_layer(), *cevap_, [self = shared_from_this()](beast::error_code, std::size_t) {
        self->ws_.next_layer().Kapat();
      });
      return;
    }
    sure_.reset();  // from here the WebSocket layer's own time limits hold
    websocket::stream_base::timeout zaman{};
    zaman.handshake_timeout = std::chrono::seconds(10);
    zaman.idle_timeout = std::chrono::seconds(60);  // a ping after 30 s of silence, closed after 60 s
    zaman.keep_alive_pings = true;
    ws_.set_option(zaman);
    ws_.read_message_max(kKayitsizEnBuyukCerceve);
    ws_.auto_fragment(false);
    ws_.async_accept(istek_, [self = shared_from_this()](beast::error_code e) {
      self->istek_ = {};  // the upgrade request is not needed again
      self->kabulEdildi(e);
    });
  }

  void kabulEdildi(beast::error_code ec) {
    if (ec) {
      log_->Uyari("WebSocket yükseltmesi başarısız", {Alan("hata", ec.message())});
      return;
    }
    id_ = relay_.Baglandi(shared_from_this(), kaynak_);
    bagli_ = true;
    oku();
  }

  void oku() {
    ws_.async_read(okuma_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->okundu(ec); });
  }

  void okundu(beast::error_code ec) {
    if (ec) {
      if (ec != websocket::error::closed) {
        log_->Bilgi("okuma bitti", {Alan("baglanti", static_cast<std::int64_t>(id_)), Alan("hata", ec.message())});
      }
      return bitir();
    }
    if (kapatilacak_) {
      okuma_.consume(okuma_.size());  // closing: what still arrives is dropped
    } else if (!ws_.got_text()) {
      log_->Uyari("metin olmayan çerçeve, bağlantı kapatılıyor", {Alan("baglanti", static_cast<std::int64_t>(id_))});
      okuma_.consume(okuma_.size());
      kapatilacak_ = true;
      yaz();
    } else {
      std::string cerceve = beast::buffers_to_string(okuma_.data());
      okuma_.consume(okuma_.size());
      relay_.Geldi(id_, cerceve);
      if (kayitOldu_ && !kayitliSayildi_) {
        // Registered: the connection leaves the unregistered count and may carry results.
        kayitliSayildi_ = true;
        sayac_->KayitsizBirak(kaynak_);
        ws_.read_message_max(kEnBuyukCerceve);
        okuma_.shrink_to_fit();
      }
    }
    oku();  // until the close completes or the peer goes
  }

  // A peer that sends but does not read makes the queue grow without end: past the limit the
  // connection is dropped.
  void kuyrugaEkle(std::string cerceve) {
    if (kapandi_) return;  // ended: nobody will write it
    if (kuyruk_.size() >= kEnCokKuyrukCercevesi || kuyrukBayti_ + cerceve.size() > kEnBuyukKuyruk) {
      log_->Uyari("yazma kuyruğu doldu, bağlantı kesiliyor",
                  {Alan("baglanti", static_cast<std::int64_t>(id_)),
                   Alan("cerceve", static_cast<std::int64_t>(kuyruk_.size()))});
      return kes();
    }
    kuyrukBayti_ += cerceve.size();
    kuyruk_.push_back(std::move(cerceve));
    yaz();
  }

  // The frame being written lives in `yaziliyor_` until its write completes, whatever happens to
  // the queue meanwhile: the connection may end (and drop the queue) while a write is still out.
  void yaz() {
    if (yaziyor_ || kapandi_) return;
    if (!kuyruk_.empty()) {
      yaziyor_ = true;
      yaziliyor_ = std::move(kuyruk_.front());
      kuyruk_.pop_front();
      kuyrukBayti_ -= yaziliyor_.size();
      ws_.text(true);
      ws_.async_write(asio::buffer(yaziliyor_),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->yazildi(ec); });
    } else if (kapatilacak_) {
      yaziyor_ = kapandi_ = true;
      ws_.async_close(websocket::close_code::policy_error, [self = shared_from_this()](beast::error_code) {
        self->yaziyor_ = false;
      });
    }
  }

  void yazildi(beast::error_code ec) {
    yaziyor_ = false;
    yaziliyor_.clear();
    if (ec) {
      if (!kapandi_) {
        log_->Uyari("yazma başarısız",
                    {Alan("baglanti", static_cast<std::int64_t>(id_)), Alan("hata", ec.message())});
      }
      return kes();
    }
    yaz();
  }

  // Stops all writing and closes the socket; the pending read then ends and reports the end.
  void kes() {
    kapandi_ = true;
    kuyruguBosalt();
    sure_.reset();
    beast::error_code e;
    beast::get_lowest_layer(ws_).close(e);
  }

  void kuyruguBosalt() {
    kuyruk_.clear();
    kuyrukBayti_ = 0;
  }

  void bitir() {
    kapandi_ = true;
    kuyruguBosalt();
    if (bagli_) {
      bagli_ = false;
      relay_.Koptu(id_);
    }
  }

  websocket::stream<TlsAkisi> ws_;
  std::unique_ptr<asio::steady_timer> sure_;  // until the upgrade request is read
  const std::string kaynak_;
  Relay& relay_;
  GunlukcuPtr log_;
  const std::shared_ptr<WsSayaclari> sayac_;
  OkumaTamponu okuma_;
  std::optional<http::request_parser<http::string_body>> ayristirici_;
  http::request<http::string_body> istek_;
  std::optional<http::response<http::string_body>> cevap_;
  std::deque<std::string> kuyruk_;
  std::size_t kuyrukBayti_ = 0;
  std::string yaziliyor_;
  bool yaziyor_ = false, kapatilacak_ = false, kapandi_ = false, bagli_ = false;
  std::atomic<bool> kayitOldu_{false};
  bool kayitliSayildi_ = false;
  std::uint64_t id_ = 0;
};

std::string KaynakAdresi(const asio::ip::address& adres) {
  if (adres.is_v4()) return adres.to_string();
  const asio::ip::address_v6 v6 = adres.to_v6();
  if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
  auto baytlar = v6.to_bytes();
  std::fill(baytlar.begin() + 8, baytlar.end(), static_cast<unsigned char>(0));
  return asio::ip::address_v6(baytlar).to_string() + "/64";
}

WsSunucu::WsSunucu(asio::io_context& io, asio::ssl::context& tls, Relay& relay, GunlukcuPtr log,
                   WsSinirlari sinirlar)
    : io_(io),
      tls_(tls),
      relay_(relay),
      log_(std::move(log)),
      alici_(io),
      tik_(io),
      sayac_(std::make_shared<WsSayaclari>(sinirlar)) {}

WsDurumu WsSunucu::Durum() const {
  std::lock_guard<std::mutex> k(sayac_->kilit);
  return {sayac_->baglanti, sayac_->kayitsiz, sayac_->okumaBayti.load(), kabulEdiyor_.load(),
          sayac_->sinir.enCokBaglanti};
}

WsSunucu::~WsSunucu() = default;

Hata WsSunucu::Dinle(const tcp::endpoint& uc) {
  beast::error_code ec;
  alici_.open(uc.protocol(), ec);
  if (!ec) alici_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) alici_.bind(uc, ec);
  if (!ec) alici_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return Hata::Yeni("relay: " + uc.address().to_string() + ":" + std::to_string(uc.port()) +
                            " dinlenemedi: " + ec.message());
  return {};
}

std::uint16_t WsSunucu::Port() const {
  beast::error_code ec;
  return alici_.local_endpoint(ec).port();
}

void WsSunucu::Baslat() {
  kabulEdiyor_ = true;
  kabulEt();
  tikla();
}

void WsSunucu::kabulEt() {
  alici_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, tcp::socket soket) {
    if (ec == asio::error::operation_aborted) return;
    tcp::endpoint uc;
    if (!ec) uc = soket.remote_endpoint(ec);  // fails when the peer is already gone
    std::string kaynak;
    if (!ec) kaynak = KaynakAdresi(uc.address());
    if (ec) {
      log_->Uyari("bağlantı kabul edilemedi", {Alan("hata", ec.message())});
    } else if (!sayac_->Al(kaynak)) {
      // Closed before the TLS handshake costs anything; agents back off and retry.
      log_->Uyari("bağlantı sınırı dolu, bağlantı kapatıldı", {Alan("kaynak", kaynak)});
      beast::error_code yok;
      soket.close(yok);
    } else {
      // Small frames (challenge, decisions, commands) go out at once rather than waiting for the
      // peer's delayed acknowledgement.
      beast::error_code yok;
      soket.set_option(tcp::no_delay(true), yok);
      auto b = std::make_shared<WsBaglanti>(std::move(soket), kaynak, tls_, relay_, log_, sayac_);
      {
        std::lock_guard<std::mutex> k(kilit_);
        // Ended connections are swept out when the list has doubled since the last sweep: a
        // constant cost per connection however many are held.
        if (baglantilar_.size() >= 2 * budamaSonrasi_) {
          std::erase_if(baglantilar_, [](const auto& w) { return w.expired(); });
          budamaSonrasi_ = std::max<std::size_t>(baglantilar_.size(), 64);
        }
        baglantilar_.push_back(b);
      }
      b->Baslat();
    }
    kabulEt();
  });
}

void WsSunucu::tikla() {
  tik_.expires_after(std::chrono::seconds(1));
  tik_.async_wait([this](beast::error_code ec) {
    if (ec) return;
    relay_.Tik();
    tikla();
  });
}

void WsSunucu::Durdur() {
  kabulEdiyor_ = false;
  beast::error_code ec;
  alici_.close(ec);
  tik_.cancel();
  std::lock_guard<std::mutex> k(kilit_);
  for (auto& w : baglantilar_) {
    if (auto b = w.lock()) b->Kes();
  }
  baglantilar_.clear();
}

}  // namespace yorvel::relay
