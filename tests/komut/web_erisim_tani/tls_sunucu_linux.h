// A certificate authority and small HTTPS servers that a test starts, with OpenSSL: certificates
// made on the spot (an authority, an intermediate, leaves for given names and times), and servers
// on a given address that answer each connection in one scripted way.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace yorvel::komut::test {

struct Anahtar {
  EVP_PKEY* p = EVP_EC_gen("P-256");
  Anahtar() = default;
  Anahtar(const Anahtar&) = delete;
  Anahtar& operator=(const Anahtar&) = delete;
  ~Anahtar() { EVP_PKEY_free(p); }
};

struct Sertifika {
  Anahtar anahtar;
  X509* x = X509_new();
  Sertifika() = default;
  Sertifika(const Sertifika&) = delete;
  Sertifika& operator=(const Sertifika&) = delete;
  ~Sertifika() { X509_free(x); }

  std::string Pem() const {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    char* veri = nullptr;
    const long n = BIO_get_mem_data(b, &veri);
    std::string pem(veri, static_cast<std::size_t>(n));
    BIO_free(b);
    return pem;
  }
};

inline void uzantiEkle(X509* x, X509* veren, int nid, const char* deger) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, veren, x, nullptr, nullptr, 0);
  X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, deger);
  X509_add_ext(x, e, -1);
  X509_EXTENSION_free(e);
}

// A certificate for `ad` (its only DNS name unless `ad` is empty) valid from now + `bas` to now +
// `son` seconds, signed by `veren` (itself when null). `yetkili` makes a certificate authority.
inline std::unique_ptr<Sertifika> SertifikaYap(const std::string& ad, long bas, long son, const Sertifika* veren,
                                               bool yetkili) {
  static std::atomic<long> seri{1};
  auto s = std::make_unique<Sertifika>();
  X509_set_version(s->x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(s->x), seri++);
  X509_gmtime_adj(X509_getm_notBefore(s->x), bas);
  X509_gmtime_adj(X509_getm_notAfter(s->x), son);
  X509_set_pubkey(s->x, s->anahtar.p);
  X509_NAME* isim = X509_get_subject_name(s->x);
  const std::string cn = ad.empty() ? "Yorvel Test " + std::to_string(seri.load()) : ad;
  X509_NAME_add_entry_by_txt(isim, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  X509* ust = veren ? veren->x : s->x;
  X509_set_issuer_name(s->x, X509_get_subject_name(ust));
  if (yetkili) {
    uzantiEkle(s->x, ust, NID_basic_constraints, "critical,CA:TRUE");
    uzantiEkle(s->x, ust, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    uzantiEkle(s->x, ust, NID_subject_alt_name, ("DNS:" + ad).c_str());
    uzantiEkle(s->x, ust, NID_ext_key_usage, "serverAuth");
  }
  uzantiEkle(s->x, ust, NID_subject_key_identifier, "hash");
  if (veren) uzantiEkle(s->x, ust, NID_authority_key_identifier, "keyid");
  X509_sign(s->x, veren ? veren->anahtar.p : s->anahtar.p, EVP_sha256());
  return s;
}

// What a server does with each connection once the handshake is done.
using Yanitlayici = std::function<std::string(const std::string& istek)>;

// A server on `adres`, port chosen by the system. With a certificate it speaks TLS and sends the
// leaf and the given intermediate; without one it sends `duzMetin` in the clear and closes. A
// null answer (empty `yanit`) holds the connection open without answering until it stops.
class Sunucu {
 public:
  Sunucu(const std::string& adres, const Sertifika* yaprak, const Sertifika* ara, Yanitlayici yanit)
      : yanit_(std::move(yanit)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, adres.c_str(), &a.sin_addr);
    socklen_t n = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      std::perror("sunucu");
    }
    port = ntohs(a.sin_port);
    if (yaprak) {
      ctx_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate(ctx_, yaprak->x);
      SSL_CTX_use_PrivateKey(ctx_, yaprak->anahtar.p);
      if (ara) SSL_CTX_add1_chain_cert(ctx_, ara->x);
    }
    is_ = std::thread([this] { dongu(); });
  }
  ~Sunucu() {
    dur_ = true;
    is_.join();
    close(fd_);
    if (ctx_) SSL_CTX_free(ctx_);
  }

  std::uint16_t port = 0;

  // The last request and server name seen.
  std::string Istek() {
    std::lock_guard k(kilit_);
    return istek_;
  }
  std::string SunucuAdi() {
    std::lock_guard k(kilit_);
    return sni_;
  }

 private:
  bool hazir(int fd) {
    while (!dur_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void dongu() {
    while (hazir(fd_)) {
      const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      if (!ctx_) {
        const std::string duz = yanit_("");
        [[maybe_unused]] auto r = write(c, duz.data(), duz.size());
        close(c);
        continue;
      }
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
      if (SSL_accept(ssl) == 1) {
        std::string istek;
        char tampon[1024];
        while (istek.find("\r\n\r\n") == std::string::npos && hazir(c)) {
          const int n = SSL_read(ssl, tampon, sizeof tampon);
          if (n <= 0) break;
          istek.append(tampon, static_cast<std::size_t>(n));
        }
        {
          std::lock_guard k(kilit_);
          istek_ = istek;
          const char* ad = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
          sni_ = ad ? ad : "";
        }
        // A client that left before its request was whole gets nothing.
        const bool tam = istek.find("\r\n\r\n") != std::string::npos;
        const std::string y = tam ? yanit_(istek) : std::string();
        if (tam && y.empty()) {
          hazir(c);  // holds until the client gives up or the server stops
        } else if (tam) {
          SSL_write(ssl, y.data(), static_cast<int>(y.size()));
          SSL_shutdown(ssl);
        }
      }
      SSL_free(ssl);
      close(c);
    }
  }

  Yanitlayici yanit_;
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  std::atomic<bool> dur_{false};
  std::mutex kilit_;
  std::string istek_, sni_;
  std::thread is_;
};

}  // namespace yorvel::komut::test
