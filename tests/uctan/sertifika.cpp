#include "uctan/sertifika.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace yorvel::uctan {
namespace {

// One deleter for all three OpenSSL handle kinds. Overload resolution picks the matching free
// function for each unique_ptr.
struct Sil {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
using Anahtar = std::unique_ptr<EVP_PKEY, Sil>;
using Sertifika = std::unique_ptr<X509, Sil>;

void gerekli(bool tamam, const char* ne) {
  if (!tamam) throw std::runtime_error(std::string("sertifika: ") + ne);
}

void uzantiEkle(X509* sertifika, X509* veren, int nid, const char* deger) {
  X509V3_CTX ctx;
  // Both issuer and subject are passed so that "hash" can be computed from the subject's public
  // key and "keyid:always" can be taken from the issuer's subject key identifier.
  X509V3_set_ctx(&ctx, veren, sertifika, nullptr, nullptr, 0);
  X509_EXTENSION* u = X509V3_EXT_conf_nid(nullptr, &ctx, nid, deger);
  gerekli(u != nullptr, deger);
  // X509_add_ext stores its own copy, so the local extension is freed right after.
  X509_add_ext(sertifika, u, -1);
  X509_EXTENSION_free(u);
}

Sertifika yeniSertifika(EVP_PKEY* anahtar, const char* ad, long seri) {
  Sertifika s(X509_new());
  gerekli(s != nullptr, "X509_new");
  // The version field is zero-based: 2 means an X.509 v3 certificate, which extensions need.
  X509_set_version(s.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(s.get()), seri);
  // Valid from an hour before now until seven days ahead. The issuer name is left for the caller
  // to set.
  X509_gmtime_adj(X509_getm_notBefore(s.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(s.get()), 7 * 24 * 3600);
  X509_set_pubkey(s.get(), anahtar);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(s.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(ad), -1, -1, 0);
  return s;
}

std::string pem(X509* s) {
  std::unique_ptr<BIO, Sil> b(BIO_new(BIO_s_mem()));
  gerekli(PEM_write_bio_X509(b.get(), s) == 1, "PEM_write_bio_X509");
  char* veri = nullptr;
  // The pointer refers into the BIO's buffer, so the text is copied before the BIO is freed.
  long n = BIO_get_mem_data(b.get(), &veri);
  return std::string(veri, static_cast<size_t>(n));
}

std::string pem(EVP_PKEY* a) {
  std::unique_ptr<BIO, Sil> b(BIO_new(BIO_s_mem()));
  // With a null cipher and passphrase, the key is written unencrypted.
  gerekli(PEM_write_bio_PrivateKey(b.get(), a, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM_write_bio_PrivateKey");
  char* veri = nullptr;
  long n = BIO_get_mem_data(b.get(), &veri);
  return std::string(veri, static_cast<size_t>(n));
}

}  // namespace

TestSertifikalari SertifikaUret() {
  Anahtar caAnahtari(EVP_EC_gen("P-256"));
  Anahtar sunucuAnahtari(EVP_EC_gen("P-256"));
  gerekli(caAnahtari && sunucuAnahtari, "EVP_EC_gen");

  Sertifika ca = yeniSertifika(caAnahtari.get(), "yorvel uctan test CA", 1);
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  uzantiEkle(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  uzantiEkle(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The authority gets its key identifier before the server certificate is built, because
  // keyid:always on the server fails without it.
  uzantiEkle(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  gerekli(X509_sign(ca.get(), caAnahtari.get(), EVP_sha256()) > 0, "X509_sign ca");

  Sertifika sunucu = yeniSertifika(sunucuAnahtari.get(), "127.0.0.1", 2);
  X509_set_issuer_name(sunucu.get(), X509_get_subject_name(ca.get()));
  uzantiEkle(sunucu.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  uzantiEkle(sunucu.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  uzantiEkle(sunucu.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  uzantiEkle(sunucu.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  uzantiEkle(sunucu.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  gerekli(X509_sign(sunucu.get(), caAnahtari.get(), EVP_sha256()) > 0, "X509_sign sunucu");

  return {pem(ca.get()), pem(sunucu.get()), pem(sunucuAnahtari.get())};
}

}  // namespace yorvel::uctan
