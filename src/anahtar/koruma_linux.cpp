// Data protection on Linux, in place of the user-scope data-protection API of Windows.
//
// Key: HKDF-SHA256 of the per-user master secret (a random file of the user's own, outside the key
// directory), with the machine identity (/etc/machine-id) in the context, so that a blob copied to
// another user or another machine cannot be opened. Cipher: AES-256-GCM.
// Blob: version byte (1) | nonce (12) | ciphertext | tag (16); the version byte is authenticated.
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>
#include <string>

#include "anahtar/ana_sir_linux.h"
#include "anahtar/gizli.h"
#include "anahtar/koruma.h"
#include "anahtar/posix_linux.h"
#include "protokol/imza.h"
#include "protokol/openssl_hatasi_linux.h"
#include "temel/metin.h"

namespace yorvel::anahtar::ic {

namespace {

constexpr std::uint8_t kSurum = 1;
constexpr std::size_t kNonceBoyu = 12;
constexpr std::size_t kEtiketBoyu = 16;
constexpr std::size_t kAnahtarBoyu = 32;
// Key files are small; the cipher takes lengths as int.
constexpr std::size_t kEnBuyukVeri = 1u << 20;
constexpr std::string_view kBaglamEtiketi = "yorvel anahtar koruma v1";

using Anahtar = std::array<std::uint8_t, kAnahtarBoyu>;

struct SifreSil {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using SifreBaglami = std::unique_ptr<EVP_CIPHER_CTX, SifreSil>;

Beklenen<std::string> makineKimligi() {
  for (const char* yol : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    auto veri = PosixOku(yol, 4096);
    if (!veri) continue;
    std::string_view metin(reinterpret_cast<const char*>(veri->data()), veri->size());
    metin = Kirp(metin);
    if (!metin.empty()) return std::string(metin);
  }
  return Hata::Yeni("anahtar: makine kimliği okunamadı");
}

// HKDF-SHA256 (RFC 5869), 32 bytes: salt = the label, info = label 0x00 machine-id.
Hata anahtarTuret(bool olusturulsun, Anahtar& anahtar) {
  if (Hata e = protokol::KriptoHazirla()) return e;
  auto makine = makineKimligi();
  if (!makine) return makine.hata();
  AnaSir sir{};
  Silici sirSilici(sir);
  if (Hata e = AnaSirAl(olusturulsun, sir)) return e;
  // info = label 0x00 machine-id
  std::string bilgi(kBaglamEtiketi);
  bilgi.push_back('\0');
  bilgi += *makine;
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* baglam = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
  EVP_KDF_free(kdf);
  if (baglam == nullptr) return protokol::OpensslHatasi("anahtar: HKDF açılamadı");
  char ozet[] = "SHA256";
  const OSSL_PARAM ayarlar[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, ozet, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, sir.data(), sir.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(kBaglamEtiketi.data()),
                                        kBaglamEtiketi.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, bilgi.data(), bilgi.size()),
      OSSL_PARAM_construct_end(),
  };
  const bool tamam = EVP_KDF_derive(baglam, anahtar.data(), anahtar.size(), ayarlar) == 1;
  EVP_KDF_CTX_free(baglam);
  if (!tamam) return protokol::OpensslHatasi("anahtar: anahtar türetilemedi");
  return {};
}

// An AES-256-GCM context with key and nonce set and the version byte authenticated.
Beklenen<SifreBaglami> sifreAc(const Anahtar& anahtar, BaytGorunum nonce, bool sifrele) {
  SifreBaglami b(EVP_CIPHER_CTX_new());
  if (!b) return protokol::OpensslHatasi("anahtar: şifre açılamadı");
  const int yon = sifrele ? 1 : 0;
  const std::uint8_t surum = kSurum;
  int n = 0;
  if (EVP_CipherInit_ex(b.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, yon) != 1 ||
      EVP_CIPHER_CTX_ctrl(b.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_CipherInit_ex(b.get(), nullptr, nullptr, anahtar.data(), nonce.data(), yon) != 1 ||
      EVP_CipherUpdate(b.get(), nullptr, &n, &surum, 1) != 1) {
    return protokol::OpensslHatasi("anahtar: şifre kurulamadı");
  }
  return b;
}

class LinuxKoruyucu final : public Koruyucu {
 public:
  Beklenen<Baytlar> Koru(BaytGorunum duz) override {
    if (duz.size() > kEnBuyukVeri) return Hata::Yeni("anahtar: korunacak veri çok büyük");
    Anahtar anahtar{};
    Silici anahtarSilici(anahtar);
    if (Hata e = anahtarTuret(true, anahtar)) return e;
    Baytlar blob(1 + kNonceBoyu + duz.size() + kEtiketBoyu);
    blob[0] = kSurum;
    const std::span<std::uint8_t> nonce(blob.data() + 1, kNonceBoyu);
    if (Hata e = protokol::RastgeleDoldur(nonce)) return e;
    auto b = sifreAc(anahtar, nonce, true);
    if (!b) return b.hata();
    std::uint8_t* govde = blob.data() + 1 + kNonceBoyu;
    int n = 0, son = 0;
    if (EVP_CipherUpdate(b->get(), govde, &n, duz.data(), static_cast<int>(duz.size())) != 1 ||
        EVP_CipherFinal_ex(b->get(), govde + n, &son) != 1 ||
        static_cast<std::size_t>(n) + static_cast<std::size_t>(son) != duz.size() ||
        EVP_CIPHER_CTX_ctrl(b->get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kEtiketBoyu), govde + duz.size()) !=
            1) {
      BellekSil(blob);
      return protokol::OpensslHatasi("anahtar: şifrelenemedi");
    }
    return blob;
  }

  Beklenen<Baytlar> Coz(BaytGorunum blob) override {
    if (blob.size() < 1 + kNonceBoyu + kEtiketBoyu) return Hata::Yeni("anahtar: koruma kısa");
    if (blob[0] != kSurum) return Hata::Yeni("anahtar: koruma sürümü bilinmiyor");
    if (blob.size() > kEnBuyukVeri) return Hata::Yeni("anahtar: koruma çok büyük");
    Anahtar anahtar{};
    Silici anahtarSilici(anahtar);
    if (Hata e = anahtarTuret(false, anahtar)) return e;
    const BaytGorunum nonce = blob.subspan(1, kNonceBoyu);
    const BaytGorunum govde = blob.subspan(1 + kNonceBoyu, blob.size() - 1 - kNonceBoyu - kEtiketBoyu);
    const BaytGorunum etiket = blob.last(kEtiketBoyu);
    auto b = sifreAc(anahtar, nonce, false);
    if (!b) return b.hata();
    Baytlar duz(govde.size());
    int n = 0, son = 0;
    if (EVP_CipherUpdate(b->get(), duz.data(), &n, govde.data(), static_cast<int>(govde.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(b->get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kEtiketBoyu),
                            const_cast<std::uint8_t*>(etiket.data())) != 1) {
      BellekSil(duz);
      return protokol::OpensslHatasi("anahtar: çözülemedi");
    }
    // The tag is checked here: a blob of another user or machine, or a changed one, fails.
    if (EVP_CipherFinal_ex(b->get(), duz.data() + n, &son) != 1) {
      ERR_clear_error();
      BellekSil(duz);
      return Hata::Yeni("anahtar: koruma doğrulanamadı (başka kullanıcı, başka makine ya da bozuk)");
    }
    return duz;
  }
};

}  // namespace

std::shared_ptr<Koruyucu> YerelKoruyucu() { return std::make_shared<LinuxKoruyucu>(); }

}  // namespace yorvel::anahtar::ic
