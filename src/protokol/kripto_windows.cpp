// libgcrypt, linked statically into the Windows build.
#include <gcrypt.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>

#include "protokol/kripto.h"

namespace yorvel::protokol::kripto {
namespace {

struct SexpSil {
  void operator()(gcry_sexp_t s) const { gcry_sexp_release(s); }
};
using Sexp = std::unique_ptr<std::remove_pointer_t<gcry_sexp_t>, SexpSil>;

// Prefixes the step's name and appends libgcrypt's text for the error code.
Hata gcryptHatasi(std::string_view ne, gcry_error_t kod) {
  return Hata::Yeni("protokol: " + std::string(ne) + ": " + gcry_strerror(kod));
}

// The 32-byte value of a named element of a signature, e.g. "r" of (sig-val (eddsa (r ..)(s ..))).
bool ogeAl(gcry_sexp_t kaynak, const char* ad, std::uint8_t* hedef) {
  // gcry_sexp_find_token returns the sublist that starts with the name. Element 1 is the value
  // after the name, and it must be exactly 32 bytes.
  Sexp oge(gcry_sexp_find_token(kaynak, ad, 0));
  if (!oge) return false;
  std::size_t n = 0;
  const char* veri = gcry_sexp_nth_data(oge.get(), 1, &n);
  if (veri == nullptr || n != 32) return false;
  std::memcpy(hedef, veri, 32);
  return true;
}

// Log handler that drops every message.
void kutuphaneGunluguYut(void*, int, const char*, va_list) {}

}  // namespace

Hata Hazirla() {
  // A function-local static, so the set-up runs once, with the first caller blocking any others.
  // Every later call returns the same result, failure included.
  static const Hata sonuc = [] {
    // The library's own notes (its entropy gatherer reports missing disk statistics) would land
    // on stderr, which carries the log; they are dropped.
    gcry_set_log_handler(&kutuphaneGunluguYut, nullptr);
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return Hata();  // set up elsewhere already
    // gcry_check_version sets up the library and fails when the linked library is older than the
    // version named.
    if (!gcry_check_version("1.8.0")) return Hata::Yeni("protokol: libgcrypt 1.8.0 ya da yenisi gerekli");
    // Keys live in ordinary memory anyway; no locked pool, so the library never warns on stderr.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    // From here on the library accepts cryptographic calls.
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return Hata();
  }();
  return sonuc;
}

Hata Rastgele(std::span<std::uint8_t> hedef) {
  if (Hata h = Hazirla()) return h;
  // gcry_randomize reports no failure, so success is returned once set-up has worked.
  gcry_randomize(hedef.data(), hedef.size(), GCRY_STRONG_RANDOM);
  return Hata();
}

Beklenen<Genel> GenelTuret(BaytGorunum tohum) {
  if (Hata h = Hazirla()) return h;
  gcry_sexp_t ham = nullptr;
  // %b takes an int length followed by the bytes.
  gcry_error_t kod = gcry_sexp_build(&ham, nullptr, "(private-key(ecc(curve Ed25519)(flags eddsa)(d %b)))",
                                     static_cast<int>(tohum.size()), tohum.data());
  if (kod) return gcryptHatasi("anahtar okunamadı", kod);
  Sexp anahtar(ham);
  gcry_ctx_t baglam = nullptr;
  kod = gcry_mpi_ec_new(&baglam, anahtar.get(), nullptr);
  if (kod) return gcryptHatasi("anahtar okunamadı", kod);
  std::unique_ptr<std::remove_pointer_t<gcry_ctx_t>, decltype(&gcry_ctx_release)> baglamSahibi(baglam,
                                                                                              &gcry_ctx_release);
  // q@eddsa is the public point in its 32-byte EdDSA encoding; the last argument asks for a copy,
  // which qSahibi releases.
  gcry_mpi_t q = gcry_mpi_ec_get_mpi("q@eddsa", baglam, 1);
  if (q == nullptr) return Hata::Yeni("protokol: genel anahtar türetilemedi");
  std::unique_ptr<std::remove_pointer_t<gcry_mpi_t>, decltype(&gcry_mpi_release)> qSahibi(q, &gcry_mpi_release);
  unsigned int bit = 0;
  const void* veri = gcry_mpi_get_opaque(q, &bit);
  // The value is opaque, and its size in bits must be 256, that is, 32 bytes.
  if (veri == nullptr || bit != 256) return Hata::Yeni("protokol: genel anahtar türetilemedi");
  Genel genel{};
  std::memcpy(genel.data(), veri, 32);
  return genel;
}

bool Sha256(std::string_view veri, std::array<std::uint8_t, 32>& ozet) {
  if (Hazirla()) return false;
  gcry_md_hash_buffer(GCRY_MD_SHA256, ozet.data(), veri.data(), veri.size());
  return true;
}

Beklenen<ImzaBaytlari> Imzala(BaytGorunum tohum, const Genel& genel, BaytGorunum mesaj) {
  gcry_sexp_t ham = nullptr;
  // Both halves are given, so the library need not derive q from d.
  gcry_error_t kod = gcry_sexp_build(&ham, nullptr,
                                     "(private-key(ecc(curve Ed25519)(flags eddsa)(q %b)(d %b)))", 32,
                                     genel.data(), 32, tohum.data());
  if (kod) return gcryptHatasi("imzalanamadı", kod);
  Sexp anahtar(ham);
  // The message is passed whole rather than hashed beforehand; Ed25519 hashes it with SHA-512
  // itself.
  kod = gcry_sexp_build(&ham, nullptr, "(data(flags eddsa)(hash-algo sha512)(value %b))",
                        static_cast<int>(mesaj.size()), mesaj.data());
  if (kod) return gcryptHatasi("imzalanamadı", kod);
  Sexp veri(ham);
  kod = gcry_pk_sign(&ham, veri.get(), anahtar.get());
  if (kod) return gcryptHatasi("imzalanamadı", kod);
  Sexp imza(ham);
  ImzaBaytlari rs{};
  // The 64-byte signature is r followed by s, each 32 bytes.
  if (!ogeAl(imza.get(), "r", rs.data()) || !ogeAl(imza.get(), "s", rs.data() + 32)) {
    return Hata::Yeni("protokol: imzalanamadı: beklenmeyen imza biçimi");
  }
  return rs;
}

bool Dogrula(BaytGorunum genel, BaytGorunum mesaj, const ImzaBaytlari& rs) {
  // Each failure, set-up included, shows only as a signature that does not verify.
  if (Hazirla()) return false;
  gcry_sexp_t ham = nullptr;
  if (gcry_sexp_build(&ham, nullptr, "(public-key(ecc(curve Ed25519)(flags eddsa)(q %b)))", 32, genel.data())) {
    return false;
  }
  Sexp anahtar(ham);
  if (gcry_sexp_build(&ham, nullptr, "(data(flags eddsa)(hash-algo sha512)(value %b))",
                      static_cast<int>(mesaj.size()), mesaj.data())) {
    return false;
  }
  Sexp veri(ham);
  if (gcry_sexp_build(&ham, nullptr, "(sig-val(eddsa(r %b)(s %b)))", 32, rs.data(), 32, rs.data() + 32)) {
    return false;
  }
  Sexp imza(ham);
  // gcry_pk_verify returns 0 only for a signature that checks out.
  return gcry_pk_verify(imza.get(), veri.get(), anahtar.get()) == 0;
}

}  // namespace yorvel::protokol::kripto
