/*
 * Builds the relay's development TLS files with OpenSSL: a P-256 certificate authority kept in the
 * data folder, and a new P-256 server certificate that it signs on each call. caYukleVeyaYap loads
 * the CA's two PEM files. When both are absent it makes a self-signed ten-year CA, and when only
 * one exists it fails. GelistirmeSertifikalari then builds the server certificate from the host
 * list, adds its extensions, signs it with the CA key and writes the key and the chain. Every
 * OpenSSL failure becomes an error text through opensslHatasi, which also empties OpenSSL's error
 * queue.
 */
#include "relay/ag/tls.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <optional>

#include "relay/depo/veri_dizini.h"

namespace yorvel::relay {
namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so each handle is released on every
// early return.
template <class T, void (*F)(T*)>
struct Silici {
  void operator()(T* p) const { F(p); }
};
using X509Ptr = std::unique_ptr<X509, Silici<X509, X509_free>>;
using AnahtarPtr = std::unique_ptr<EVP_PKEY, Silici<EVP_PKEY, EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, Silici<BIO, BIO_free_all>>;

// Only the oldest queued OpenSSL error goes into the text. The queue is then cleared so that stale
// entries cannot show up in a later, unrelated report.
Hata opensslHatasi(std::string_view islem) {
  std::string metin = "relay: sertifika: " + std::string(islem);
  unsigned long kod = ERR_get_error();
  if (kod != 0) {
    char tampon[256];
    ERR_error_string_n(kod, tampon, sizeof tampon);
    metin += ": " + std::string(tampon);
  }
  ERR_clear_error();
  return Hata::Yeni(metin);
}

// The memory BIO reads `icerik` in place, so the string must outlive the returned BIO.
BioPtr bellekBio(const std::string& icerik) {
  return BioPtr(BIO_new_mem_buf(icerik.data(), static_cast<int>(icerik.size())));
}

// Copies the memory BIO's bytes into a string; the BIO still owns its buffer and frees it with the
// BioPtr.
std::string bioMetni(BIO* bio) {
  char* veri = nullptr;
  long n = BIO_get_mem_data(bio, &veri);
  return std::string(veri, static_cast<std::size_t>(n));
}

std::string pemSertifika(X509* x) {
  BioPtr b(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(b.get(), x);
  return bioMetni(b.get());
}

std::string pemAnahtar(EVP_PKEY* k) {
  BioPtr b(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr);
  return bioMetni(b.get());
}

// The context names `veren` as issuer and `x` as subject, which lets values such as "hash" and
// "keyid:always" be worked out. For the self-signed CA both arguments are the same certificate.
Hata uzantiEkle(X509* x, X509* veren, int nid, const std::string& deger) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, veren, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, deger.c_str());
  if (ext == nullptr) return opensslHatasi("uzantı " + deger);
  int ok = X509_add_ext(x, ext, -1);
  X509_EXTENSION_free(ext);
  return ok == 1 ? Hata() : opensslHatasi("uzantı eklenemedi");
}

// A certificate for `anahtar` named `ad`, valid for `gun` days; issued by `veren` (nullptr: itself).
Beklenen<X509Ptr> sertifikaYap(EVP_PKEY* anahtar, const std::string& ad, long gun, X509* veren) {
  X509Ptr x(X509_new());
  if (!x) return opensslHatasi("X509_new");
  // The value 2 selects X.509 version 3, which the extensions added later require.
  X509_set_version(x.get(), 2);
  std::unique_ptr<BIGNUM, Silici<BIGNUM, BN_free>> seri(BN_new());
  // The serial is 64 random bits, and BN_RAND_TOP_ANY lets its top bits be zero.
  if (!seri || BN_rand(seri.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      BN_to_ASN1_INTEGER(seri.get(), X509_get_serialNumber(x.get())) == nullptr) {
    return opensslHatasi("seri numarası");
  }
  // notBefore is set one hour back to allow for clock skew. notAfter is `gun` days ahead, e.g. 397
  // days gives 397 * 86400 = 34,300,800 seconds.
  X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), gun * 86400L);
  X509_set_pubkey(x.get(), anahtar);
  X509_NAME* isim = X509_get_subject_name(x.get());
  X509_NAME_add_entry_by_txt(isim, "O", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("vori-relay geliştirme"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(isim, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(ad.c_str()),
                             -1, -1, 0);
  // With no issuer given, the certificate's own subject is copied in as its issuer, which makes it
  // self-signed.
  X509* imzalayan = veren ? veren : x.get();
  X509_set_issuer_name(x.get(), X509_get_subject_name(imzalayan));
  return x;
}

Hata imzala(X509* x, EVP_PKEY* anahtar) {
  return X509_sign(x, anahtar, EVP_sha256()) > 0 ? Hata() : opensslHatasi("imzalanamadı");
}

std::string altAdlar(const std::vector<std::string>& hostlar) {
  std::string san;
  for (const std::string& h : hostlar) {
    unsigned char ip[16];
    bool ipMi = inet_pton(AF_INET, h.c_str(), ip) == 1 || inet_pton(AF_INET6, h.c_str(), ip) == 1;
    if (!san.empty()) san += ",";
    san += (ipMi ? "IP:" : "DNS:") + h;
  }
  return san;
}

struct Ca {
  X509Ptr sertifika;
  AnahtarPtr anahtar;
};

// A failed outer result from DosyaOku is returned as is. An empty inner value is treated as a
// missing file.
Beklenen<Ca> caYukleVeyaYap(const std::string& caYolu, const std::string& anahtarYolu) {
  auto pem = DosyaOku(caYolu);
  if (!pem) return pem.hata();
  auto anahtarPem = DosyaOku(anahtarYolu);
  if (!anahtarPem) return anahtarPem.hata();
  Ca ca;
  if (pem->has_value() && anahtarPem->has_value()) {
    BioPtr b = bellekBio(**pem), k = bellekBio(**anahtarPem);
    ca.sertifika.reset(PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr));
    ca.anahtar.reset(PEM_read_bio_PrivateKey(k.get(), nullptr, nullptr, nullptr));
    // The CA is accepted only if both PEMs parse and the private key matches the certificate's
    // public key.
    if (!ca.sertifika || !ca.anahtar || X509_check_private_key(ca.sertifika.get(), ca.anahtar.get()) != 1) {
      return opensslHatasi(caYolu + " ya da " + anahtarYolu + " okunamadı");
    }
    return ca;
  }
  if (pem->has_value() || anahtarPem->has_value()) {
    return Hata::Yeni("relay: sertifika: " + caYolu + " ile " + anahtarYolu + " birlikte bulunmalı");
  }
  ca.anahtar.reset(EVP_EC_gen("P-256"));
  if (!ca.anahtar) return opensslHatasi("CA anahtarı üretilemedi");
  auto x = sertifikaYap(ca.anahtar.get(), "vori-relay geliştirme CA", 3650, nullptr);
  if (!x) return x.hata();
  ca.sertifika = std::move(*x);
  X509* s = ca.sertifika.get();
  for (auto [nid, deger] : {std::pair{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                            std::pair{NID_key_usage, "critical,keyCertSign,cRLSign"},
                            std::pair{NID_subject_key_identifier, "hash"},
                            std::pair{NID_authority_key_identifier, "keyid:always"}}) {
    if (Hata h = uzantiEkle(s, s, nid, deger)) return h;
  }
  if (Hata h = imzala(s, ca.anahtar.get())) return h;
  // The key first: a CA certificate without its key would be useless at the next start.
  if (Hata h = DosyaYazAtomik(anahtarYolu, pemAnahtar(ca.anahtar.get()), 0600)) return h;
  if (Hata h = DosyaYazAtomik(caYolu, pemSertifika(s), 0644)) return h;
  return ca;
}

}  // namespace

// The CA is reused from `dizin`, while the server key and certificate are made again on every
// call.
Beklenen<TlsDosyalari> GelistirmeSertifikalari(const std::string& dizin,
                                               const std::vector<std::string>& hostlar) {
  TlsDosyalari d{YolBirlestir(dizin, "ca.pem"), YolBirlestir(dizin, "sunucu.pem"),
                 YolBirlestir(dizin, "sunucu-anahtar.pem")};
  auto ca = caYukleVeyaYap(d.ca, YolBirlestir(dizin, "ca-anahtar.pem"));
  if (!ca) return ca.hata();

  AnahtarPtr anahtar(EVP_EC_gen("P-256"));
  if (!anahtar) return opensslHatasi("sunucu anahtarı üretilemedi");
  // The common name is the first host, or "localhost" when the list is empty.
  std::string ad = hostlar.empty() ? std::string("localhost") : hostlar.front();
  auto x = sertifikaYap(anahtar.get(), ad, 397, ca->sertifika.get());
  if (!x) return x.hata();
  X509* s = x->get();
  X509* v = ca->sertifika.get();
  for (auto [nid, deger] : {std::pair{NID_basic_constraints, std::string("critical,CA:FALSE")},
                            std::pair{NID_key_usage, std::string("critical,digitalSignature")},
                            std::pair{NID_ext_key_usage, std::string("serverAuth")},
                            std::pair{NID_subject_key_identifier, std::string("hash")},
                            std::pair{NID_authority_key_identifier, std::string("keyid:always")},
                            std::pair{NID_subject_alt_name, altAdlar(hostlar)}}) {
    if (Hata h = uzantiEkle(s, v, nid, deger)) return h;
  }
  if (Hata h = imzala(s, ca->anahtar.get())) return h;
  if (Hata h = DosyaYazAtomik(d.sunucuAnahtari, pemAnahtar(anahtar.get()), 0600)) return h;
  // The chain file holds the server certificate followed by the CA certificate, in that order.
  if (Hata h = DosyaYazAtomik(d.sunucuZinciri, pemSertifika(s) + pemSertifika(v), 0644)) return h;
  return d;
}

}  // namespace yorvel::relay
