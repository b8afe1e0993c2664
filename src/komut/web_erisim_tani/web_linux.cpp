// TLS of "web_erisim_tani" on Linux with OpenSSL, over memory buffers that this file moves to and
// from the socket (so every wait is bound by the deadline and the context, and a closed peer never
// raises SIGPIPE). The certificate is checked after the handshake against the default verify paths
// (which honour SSL_CERT_FILE and SSL_CERT_DIR). The default browser is the https handler of the
// desktop (XDG mime-apps); there is no registry.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <array>
#include <ctime>
#include <memory>
#include <utility>

#include "komut/ip.h"
#include "komut/web_erisim_tani/web_platform.h"
#include "komut/yardimci/xdg/xdg_linux.h"

namespace yorvel::komut {
namespace {

template <class T, void (*F)(T*)>
struct Silici {
  void operator()(T* p) const { F(p); }
};
using SslCtx = std::unique_ptr<SSL_CTX, Silici<SSL_CTX, SSL_CTX_free>>;
using Ssl = std::unique_ptr<SSL, Silici<SSL, SSL_free>>;
using Depo = std::unique_ptr<X509_STORE, Silici<X509_STORE, X509_STORE_free>>;
using DepoBaglami = std::unique_ptr<X509_STORE_CTX, Silici<X509_STORE_CTX, X509_STORE_CTX_free>>;
// A stack that does not own its certificates (sk_X509_free is a macro).
void yiginBirak(STACK_OF(X509) * y) { sk_X509_free(y); }
using Yigin = std::unique_ptr<STACK_OF(X509), Silici<STACK_OF(X509), yiginBirak>>;

// Host names match the subject alternative names only, a wildcard only as a whole left-most label.
constexpr unsigned kAdBayraklari = X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS;

Hata sslHatasi(std::string_view ne) {
  const unsigned long kod = ERR_get_error();
  ERR_clear_error();
  std::array<char, 256> metin{};
  if (kod != 0) ERR_error_string_n(kod, metin.data(), metin.size());
  return Hata::Yeni("komut: " + std::string(ne) + (kod != 0 ? ": " + std::string(metin.data()) : ""));
}

bool ipMi(const std::string& host) { return IPCoz(host).has_value(); }

bool hostnameEslesir(X509* sertifika, const std::string& host) {
  const std::string ad = sertifikaAdi(host);
  if (ipMi(ad)) return X509_check_ip_asc(sertifika, ad.c_str(), 0) == 1;
  return X509_check_host(sertifika, ad.data(), ad.size(), kAdBayraklari, nullptr) == 1;
}

std::optional<DuvarSaati::time_point> asn1Zamani(const ASN1_TIME* t) {
  std::tm tm{};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return std::nullopt;
  return DuvarSaati::from_time_t(timegm(&tm));
}

// One verification of the chain against the roots that `yukle` puts into a fresh store.
template <class Yukle>
bool dogrula(X509* yaprak, STACK_OF(X509) * ara, const std::string& host, DuvarSaati::time_point simdi, Yukle yukle) {
  Depo depo(X509_STORE_new());
  DepoBaglami baglam(X509_STORE_CTX_new());
  if (!depo || !baglam || !yukle(depo.get()) || X509_STORE_CTX_init(baglam.get(), depo.get(), yaprak, ara) != 1) {
    ERR_clear_error();
    return false;
  }
  X509_VERIFY_PARAM* p = X509_STORE_CTX_get0_param(baglam.get());
  X509_VERIFY_PARAM_set_time(p, DuvarSaati::to_time_t(simdi));
  X509_VERIFY_PARAM_set_purpose(p, X509_PURPOSE_SSL_SERVER);
  const std::string ad = sertifikaAdi(host);
  X509_VERIFY_PARAM_set_hostflags(p, kAdBayraklari);
  const int ayar = ipMi(ad) ? X509_VERIFY_PARAM_set1_ip_asc(p, ad.c_str())
                            : X509_VERIFY_PARAM_set1_host(p, ad.c_str(), ad.size());
  const bool gecerli = ayar == 1 && X509_verify_cert(baglam.get()) == 1;
  ERR_clear_error();
  return gecerli;
}

// The chain from `yaprak` through the server's further certificates to a root of the default
// verify paths, for server authentication of `host` at `simdi`. The hashed folder of the default
// paths is tried first: it reads only the roots the chain names, where the default file (on
// Debian the whole bundle) is read whole. Only a chain that fails there meets the whole set.
bool zincirGecerli(X509* yaprak, STACK_OF(X509) * ara, const std::string& host, DuvarSaati::time_point simdi) {
  const auto klasor = [](X509_STORE* d) {
    X509_LOOKUP* l = X509_STORE_add_lookup(d, X509_LOOKUP_hash_dir());
    return l != nullptr && X509_LOOKUP_add_dir(l, nullptr, X509_FILETYPE_DEFAULT) == 1;  // honours SSL_CERT_DIR
  };
  const auto hepsi = [](X509_STORE* d) { return X509_STORE_set_default_paths(d) == 1; };
  return dogrula(yaprak, ara, host, simdi, klasor) || dogrula(yaprak, ara, host, simdi, hepsi);
}

class LinuxTls final : public TlsBaglantisi {
 public:
  explicit LinuxTls(platform::Soket soket) : soket_(std::move(soket)) {}

  Hata ElSikis(const BaglamPtr& baglam, const std::string& sunucuAdi, platform::SonTarih son) override {
    ctx_.reset(SSL_CTX_new(TLS_client_method()));
    if (!ctx_) return sslHatasi("TLS hazırlanamadı");
    SSL_CTX_set_verify(ctx_.get(), SSL_VERIFY_NONE, nullptr);  // the chain is examined afterwards
    SSL_CTX_set_options(ctx_.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    ssl_.reset(SSL_new(ctx_.get()));
    BIO* gelen = BIO_new(BIO_s_mem());
    BIO* giden = BIO_new(BIO_s_mem());
    if (!ssl_ || gelen == nullptr || giden == nullptr) {
      BIO_free(gelen);
      BIO_free(giden);
      return sslHatasi("TLS hazırlanamadı");
    }
    BIO_set_mem_eof_return(gelen, -1);
    SSL_set_bio(ssl_.get(), gelen, giden);
    // An address is never sent as a server name.
    if (!ipMi(sunucuAdi) && SSL_set_tlsext_host_name(ssl_.get(), sunucuAdi.c_str()) != 1) {
      return sslHatasi("sunucu adı verilemedi");
    }
    SSL_set_connect_state(ssl_.get());
    auto r = surdur(baglam, son, [this] { return SSL_do_handshake(ssl_.get()); });
    if (!r) return Hata::Sar("komut: TLS el sıkışması: ", r.hata());
    return *r > 0 ? Hata() : Hata::Yeni("komut: TLS el sıkışması: bağlantı kapandı");
  }

  SertifikaDurumu Sertifika(const std::string& host, DuvarSaati::time_point simdi) override {
    SertifikaDurumu d;
    X509* yaprak = ssl_ ? SSL_get0_peer_certificate(ssl_.get()) : nullptr;
    if (yaprak == nullptr) return d;
    d.yaprakVar = true;
    d.bitis = asn1Zamani(X509_get0_notAfter(yaprak)).value_or(DuvarSaati::time_point{});
    d.adEslesir = hostnameEslesir(yaprak, host);
    // On the client side the chain that the server sent begins with the leaf.
    STACK_OF(X509)* zincir = SSL_get_peer_cert_chain(ssl_.get());
    Yigin ara(sk_X509_new_null());
    for (int i = 1; zincir != nullptr && i < sk_X509_num(zincir); ++i) sk_X509_push(ara.get(), sk_X509_value(zincir, i));
    d.gecerli = ara && zincirGecerli(yaprak, ara.get(), host, simdi);
    return d;
  }

  Hata Yaz(const BaglamPtr& baglam, std::string_view veri, platform::SonTarih son) override {
    while (!veri.empty()) {
      auto n = surdur(baglam, son, [&] { return SSL_write(ssl_.get(), veri.data(), static_cast<int>(veri.size())); });
      if (!n) return n.hata();
      if (*n <= 0) return Hata::Yeni("komut: TLS: bağlantı kapandı");
      veri.remove_prefix(static_cast<std::size_t>(*n));
    }
    return {};
  }

  Beklenen<std::size_t> Oku(const BaglamPtr& baglam, std::span<std::uint8_t> tampon, platform::SonTarih son) override {
    const int boy = static_cast<int>(std::min<std::size_t>(tampon.size(), 1 << 20));
    auto n = surdur(baglam, son, [&] { return SSL_read(ssl_.get(), tampon.data(), boy); });
    if (!n) return n.hata();
    return static_cast<std::size_t>(*n);
  }

 private:
  // Runs one TLS operation until it completes: what it wrote goes to the socket, what it waits
  // for comes from the socket. Its result (> 0), 0 at the end of the stream, or an error.
  template <class F>
  Beklenen<int> surdur(const BaglamPtr& baglam, platform::SonTarih son, F islem) {
    if (!ssl_) return Hata::Yeni("komut: TLS oturumu yok");
    std::array<std::uint8_t, 16384> tampon;
    for (;;) {
      const int r = islem();
      const int hata = r > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_.get(), r);
      BIO* giden = SSL_get_wbio(ssl_.get());
      while (BIO_ctrl_pending(giden) > 0) {
        const int n = BIO_read(giden, tampon.data(), static_cast<int>(tampon.size()));
        if (n <= 0) break;
        if (Hata h = platform::SoketYaz(baglam, soket_, std::span(tampon).first(static_cast<std::size_t>(n)), son)) {
          return h;
        }
      }
      if (r > 0) return r;
      if (hata == SSL_ERROR_ZERO_RETURN) return 0;
      if (hata == SSL_ERROR_WANT_WRITE) continue;
      if (hata != SSL_ERROR_WANT_READ) return sslHatasi("TLS hatası");
      auto n = platform::SoketOku(baglam, soket_, tampon, son);
      if (!n) return n.hata();
      if (*n == 0) return 0;  // the peer closed the connection
      BIO_write(SSL_get_rbio(ssl_.get()), tampon.data(), static_cast<int>(*n));
    }
  }

  platform::Soket soket_;
  SslCtx ctx_;
  Ssl ssl_;
};

}  // namespace

std::unique_ptr<TlsBaglantisi> tlsBaglantisi(platform::Soket soket) {
  return std::make_unique<LinuxTls>(std::move(soket));
}

TarayiciKimligi tarayiciKimligi() {
  auto id = xdg::MimeVarsayilanUygulama("x-scheme-handler/https");
  return {TarayiciKimligi::Tur::Masaustu, id && *id ? **id : std::string()};
}

std::string kayitMetni(bool, std::string_view, std::string_view) { return {}; }

}  // namespace yorvel::komut
