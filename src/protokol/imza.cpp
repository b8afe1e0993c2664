#include "protokol/imza.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>

#include "protokol/base64.h"
#include "protokol/url.h"

namespace yorvel::protokol {
namespace {

constexpr char kOnaltilik[] = "0123456789abcdef";
// The library takes lengths as int.
constexpr std::size_t kEnBuyukMesaj = 1u << 30;

struct SexpSil {
  void operator()(gcry_sexp_t s) const { gcry_sexp_release(s); }
};
using Sexp = std::unique_ptr<std::remove_pointer_t<gcry_sexp_t>, SexpSil>;

Hata GcryptHatasi(std::string_view ne, gcry_error_t kod) {
  return Hata::Yeni("protokol: " + std::string(ne) + ": " + gcry_strerror(kod));
}

std::string Onaltilik(BaytGorunum b) {
  std::string s(b.size() * 2, '0');
  for (std::size_t i = 0; i < b.size(); ++i) {
    s[2 * i] = kOnaltilik[b[i] >> 4];
    s[2 * i + 1] = kOnaltilik[b[i] & 0xF];
  }
  return s;
}

// The 32-byte value of a named element of a signature, e.g. "r" of (sig-val (eddsa (r ..)(s ..))).
bool OgeAl(gcry_sexp_t kaynak, const char* ad, std::uint8_t* hedef) {
  Sexp oge(gcry_sexp_find_token(kaynak, ad, 0));
  if (!oge) return false;
  std::size_t n = 0;
  const char* veri = gcry_sexp_nth_data(oge.get(), 1, &n);
  if (veri == nullptr || n != 32) return false;
  std::memcpy(hedef, veri, 32);
  return true;
}

// The public key that belongs to a 32-byte seed.
Beklenen<std::array<std::uint8_t, 32>> GenelTuret(BaytGorunum tohum) {
  gcry_sexp_t ham = nullptr;
  gcry_error_t kod = gcry_sexp_build(&ham, nullptr, "(private-key(ecc(curve Ed25519)(flags eddsa)(d %b)))",
                                     static_cast<int>(tohum.size()), tohum.data());
  if (kod) return GcryptHatasi("anahtar okunamadı", kod);
  Sexp anahtar(ham);
  gcry_ctx_t baglam = nullptr;
  kod = gcry_mpi_ec_new(&baglam, anahtar.get(), nullptr);
  if (kod) return GcryptHatasi("anahtar okunamadı", kod);
  std::unique_ptr<std::remove_pointer_t<gcry_ctx_t>, decltype(&gcry_ctx_release)> baglamSahibi(baglam,
                                                                                              &gcry_ctx_release);
  gcry_mpi_t q = gcry_mpi_ec_get_mpi("q@eddsa", baglam, 1);
  if (q == nullptr) return Hata::Yeni("protokol: genel anahtar türetilemedi");
  std::unique_ptr<std::remove_pointer_t<gcry_mpi_t>, decltype(&gcry_mpi_release)> qSahibi(q, &gcry_mpi_release);
  unsigned int bit = 0;
  const void* veri = gcry_mpi_get_opaque(q, &bit);
  if (veri == nullptr || bit != 256) return Hata::Yeni("protokol: genel anahtar türetilemedi");
  std::array<std::uint8_t, 32> genel{};
  std::memcpy(genel.data(), veri, 32);
  return genel;
}

Beklenen<Baytlar> TamBoyCoz(std::string_view metin, std::size_t boy, const char* hataMetni) {
  std::size_t n = 0;
  if (!Base64Gecerli(metin, &n) || n != boy) return Hata::Yeni(hataMetni);
  auto b = Base64Coz(metin);
  if (!b) return Hata::Yeni(hataMetni);
  return std::move(*b);
}

std::string KucukHarf(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

void KutuphaneGunluguYut(void*, int, const char*, va_list) {}

}  // namespace

Hata KriptoHazirla() {
  static const Hata sonuc = [] {
    // The library's own notes (on Windows its entropy gatherer reports missing disk statistics)
    // would land on stderr, which carries the log; they are dropped.
    gcry_set_log_handler(&KutuphaneGunluguYut, nullptr);
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return Hata();  // set up elsewhere already
    if (!gcry_check_version("1.8.0")) return Hata::Yeni("protokol: libgcrypt 1.8.0 ya da yenisi gerekli");
    // Keys live in ordinary memory anyway; no locked pool, so the library never warns on stderr,
    // which carries the log.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return Hata();
  }();
  return sonuc;
}

Hata RastgeleDoldur(std::span<std::uint8_t> hedef) {
  if (Hata h = KriptoHazirla()) return h;
  gcry_randomize(hedef.data(), hedef.size(), GCRY_STRONG_RANDOM);
  return Hata();
}

Beklenen<AnahtarCifti> AnahtarCiftiUret() {
  if (Hata h = KriptoHazirla()) return Hata::Sar("protokol: anahtar üretilemedi: ", h);
  AnahtarCifti cift;
  gcry_randomize(cift.ozel.data(), 32, GCRY_VERY_STRONG_RANDOM);
  auto genel = GenelTuret(BaytGorunum(cift.ozel.data(), 32));
  if (!genel) {
    std::fill(cift.ozel.begin(), cift.ozel.end(), std::uint8_t{0});
    return Hata::Sar("protokol: anahtar üretilemedi: ", genel.hata());
  }
  cift.genel = *genel;
  std::copy(cift.genel.begin(), cift.genel.end(), cift.ozel.begin() + 32);
  return cift;
}

std::string PubkeyKodla(BaytGorunum genel) { return Base64Kodla(genel); }

Beklenen<Baytlar> PubkeyCoz(std::string_view metin) {
  return TamBoyCoz(metin, 32, "protokol: pubkey 32 bayt base64 olmalı");
}

Beklenen<Baytlar> NonceCoz(std::string_view metin) {
  return TamBoyCoz(metin, 32, "protokol: nonce 32 bayt base64 olmalı");
}

std::string ParmakIzi(std::string_view pubkeyMetni) {
  auto genel = PubkeyCoz(pubkeyMetni);
  if (!genel) return {};
  return Onaltilik(BaytGorunum(genel->data(), 4));
}

std::string AnahtarOzeti(std::string_view metin) {
  if (metin.empty() || KriptoHazirla()) return {};
  std::uint8_t ozet[32];
  gcry_md_hash_buffer(GCRY_MD_SHA256, ozet, metin.data(), metin.size());
  return Onaltilik(ozet);
}

Beklenen<std::string> RelayHost(std::string_view adres) {
  auto url = UrlCoz(adres);
  if (!url) return Hata::Sar("protokol: relay adresi çözülemedi: ", url.hata());
  std::string host = KucukHarf(url->host);
  // A bare host name, or one with a port, has no "//" authority: "relay.example:443" reads as the
  // scheme "relay.example" with an opaque part. Read it once more as the authority of a wss address.
  if (host.empty()) {
    auto ikinci = UrlCoz("wss://" + std::string(adres));
    if (ikinci) host = KucukHarf(ikinci->host);
  }
  if (host.empty()) return Hata::Yeni("protokol: relay adresi host içermiyor");
  return host;
}

Baytlar MeydanMesaji(BaytGorunum nonce, std::string_view host, std::string_view zaman) {
  Baytlar m(kMeydanEtiketi.size() + nonce.size() + host.size() + zaman.size() + 3, 0);
  std::uint8_t* p = m.data();
  auto koy = [&p](const void* kaynak, std::size_t n) {
    if (n != 0) std::memcpy(p, kaynak, n);
    p += n;
  };
  koy(kMeydanEtiketi.data(), kMeydanEtiketi.size());
  ++p;  // zero separator
  koy(nonce.data(), nonce.size());
  ++p;
  koy(host.data(), host.size());
  ++p;
  koy(zaman.data(), zaman.size());
  return m;
}

Beklenen<std::string> Imzala(BaytGorunum ozel, BaytGorunum mesaj) {
  if (ozel.size() != 64) return Hata::Yeni("protokol: özel anahtar 64 bayt olmalı");
  if (mesaj.size() > kEnBuyukMesaj) return Hata::Yeni("protokol: imzalanacak mesaj çok büyük");
  if (Hata h = KriptoHazirla()) return Hata::Sar("protokol: imzalanamadı: ", h);
  // Signing under a public half that does not belong to the seed would give a wrong signature and
  // can leak the seed; such a key is refused.
  auto genel = GenelTuret(ozel.first(32));
  if (!genel) return Hata::Sar("protokol: imzalanamadı: ", genel.hata());
  if (!std::equal(genel->begin(), genel->end(), ozel.begin() + 32)) {
    return Hata::Yeni("protokol: özel anahtarın genel yarısı tohumuna ait değil");
  }
  gcry_sexp_t ham = nullptr;
  gcry_error_t kod = gcry_sexp_build(&ham, nullptr,
                                     "(private-key(ecc(curve Ed25519)(flags eddsa)(q %b)(d %b)))", 32,
                                     genel->data(), 32, ozel.data());
  if (kod) return GcryptHatasi("imzalanamadı", kod);
  Sexp anahtar(ham);
  kod = gcry_sexp_build(&ham, nullptr, "(data(flags eddsa)(hash-algo sha512)(value %b))",
                        static_cast<int>(mesaj.size()), mesaj.data());
  if (kod) return GcryptHatasi("imzalanamadı", kod);
  Sexp veri(ham);
  kod = gcry_pk_sign(&ham, veri.get(), anahtar.get());
  if (kod) return GcryptHatasi("imzalanamadı", kod);
  Sexp imza(ham);
  std::uint8_t rs[64];
  if (!OgeAl(imza.get(), "r", rs) || !OgeAl(imza.get(), "s", rs + 32)) {
    return Hata::Yeni("protokol: imzalanamadı: beklenmeyen imza biçimi");
  }
  return Base64Kodla(rs);
}

bool ImzaDogrula(BaytGorunum genel, BaytGorunum mesaj, std::string_view imzaB64) {
  if (genel.size() != 32 || mesaj.size() > kEnBuyukMesaj || KriptoHazirla()) return false;
  std::size_t n = 0;
  if (!Base64Gecerli(imzaB64, &n) || n != 64) return false;
  auto rs = Base64Coz(imzaB64);
  if (!rs) return false;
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
  if (gcry_sexp_build(&ham, nullptr, "(sig-val(eddsa(r %b)(s %b)))", 32, rs->data(), 32, rs->data() + 32)) {
    return false;
  }
  Sexp imza(ham);
  return gcry_pk_verify(imza.get(), veri.get(), anahtar.get()) == 0;
}

}  // namespace yorvel::protokol
