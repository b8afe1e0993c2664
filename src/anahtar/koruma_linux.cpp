// Data protection on Linux, in place of the user-scope data-protection API of Windows.
//
// Key: HKDF-SHA256 of the per-user master secret (in the session's Secret Service, else a file of the
// user's own outside the key directory), with the machine identity (/etc/machine-id) in the context,
// so that a blob copied to another user or another machine cannot be opened. Cipher: AES-256-GCM.
// Blob: version byte | nonce (12) | ciphertext | tag (16). Version 2 authenticates the version byte
// and the file's role ("anahtar", "kurulum"), so a blob moved to another role's file does not open;
// version 1 (older files) authenticates the version byte only and is still read.
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>
#include <string>
#include <string_view>

#include "anahtar/ana_sir_linux.h"
#include "anahtar/gizli.h"
#include "anahtar/koruma.h"
#include "platform/dosya.h"
#include "protokol/imza.h"
#include "protokol/openssl_hatasi_linux.h"
#include "temel/metin.h"

namespace yorvel::anahtar::ic {

namespace {

constexpr std::uint8_t kSurum = 2;
constexpr std::uint8_t kRolsuzSurum = 1;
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
    auto veri = platform::DosyaOku(yol, {.enCok = 4096});  // a system file, often a link to the other
    if (!veri) continue;
    const std::string_view metin = Kirp(*veri);
    if (!metin.empty()) return std::string(metin);
  }
  return Hata::Yeni("anahtar: makine kimliği okunamadı");
}

const Hata& errDogrulanamadi() {
  static const Hata h = Hata::Yeni("anahtar: koruma doğrulanamadı (başka kullanıcı, başka makine ya da bozuk)");
  return h;
}

const Hata& errKisa() {
  static const Hata h = Hata::Yeni("anahtar: koruma kısa");
  return h;
}

const Hata& errSurumBilinmiyor() {
  static const Hata h = Hata::Yeni("anahtar: koruma sürümü bilinmiyor");
  return h;
}

// HKDF-SHA256 (RFC 5869), 32 bytes: salt = the label, info = label 0x00 machine-id.
Hata anahtarTuret(const AnaSir& sir, const std::string& makine, Anahtar& anahtar) {
  // info = label 0x00 machine-id
  std::string bilgi(kBaglamEtiketi);
  bilgi.push_back('\0');
  bilgi += makine;
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* baglam = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
  EVP_KDF_free(kdf);
  if (baglam == nullptr) return protokol::OpensslHatasi("anahtar: HKDF açılamadı");
  char ozet[] = "SHA256";
  const OSSL_PARAM ayarlar[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, ozet, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(sir.data()), sir.size()),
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

// An AES-256-GCM context with key and nonce set and the version byte (with version 2 also the
// role) authenticated.
Beklenen<SifreBaglami> sifreAc(const Anahtar& anahtar, BaytGorunum nonce, std::uint8_t surum, std::string_view rol,
                               bool sifrele) {
  SifreBaglami b(EVP_CIPHER_CTX_new());
  if (!b) return protokol::OpensslHatasi("anahtar: şifre açılamadı");
  const int yon = sifrele ? 1 : 0;
  std::string ek(1, static_cast<char>(surum));
  if (surum != kRolsuzSurum) ek += rol;
  int n = 0;
  if (EVP_CipherInit_ex(b.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, yon) != 1 ||
      EVP_CIPHER_CTX_ctrl(b.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_CipherInit_ex(b.get(), nullptr, nullptr, anahtar.data(), nonce.data(), yon) != 1 ||
      EVP_CipherUpdate(b.get(), nullptr, &n, reinterpret_cast<const std::uint8_t*>(ek.data()),
                       static_cast<int>(ek.size())) != 1) {
    return protokol::OpensslHatasi("anahtar: şifre kurulamadı");
  }
  return b;
}

// Opens `blob` with one key; false when the tag does not match.
Beklenen<bool> tekAnahtarlaCoz(const Anahtar& anahtar, BaytGorunum blob, std::string_view rol, Baytlar& duz) {
  const BaytGorunum nonce = blob.subspan(1, kNonceBoyu);
  const BaytGorunum govde = blob.subspan(1 + kNonceBoyu, blob.size() - 1 - kNonceBoyu - kEtiketBoyu);
  const BaytGorunum etiket = blob.last(kEtiketBoyu);
  auto b = sifreAc(anahtar, nonce, blob[0], rol, false);
  if (!b) return b.hata();
  duz.assign(govde.size(), 0);
  int n = 0, son = 0;
  if (EVP_CipherUpdate(b->get(), duz.data(), &n, govde.data(), static_cast<int>(govde.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(b->get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kEtiketBoyu),
                          const_cast<std::uint8_t*>(etiket.data())) != 1) {
    BellekSil(duz);
    return protokol::OpensslHatasi("anahtar: çözülemedi");
  }
  // The tag is checked here: a blob of another user, machine or role, or a changed one, fails.
  if (EVP_CipherFinal_ex(b->get(), duz.data() + n, &son) != 1) {
    ERR_clear_error();
    BellekSil(duz);
    return false;
  }
  return true;
}

class LinuxKoruyucu final : public Koruyucu {
 public:
  Beklenen<Baytlar> Koru(BaytGorunum duz, std::string_view rol) override {
    if (duz.size() > kEnBuyukVeri) return Hata::Yeni("anahtar: korunacak veri çok büyük");
    if (Hata e = protokol::KriptoHazirla()) return e;
    auto makine = makineKimligi();
    if (!makine) return makine.hata();
    Anahtar anahtar{};
    Silici anahtarSilici(anahtar);
    {
      AnaSir sir{};
      Silici sirSilici(sir);
      if (Hata e = KorumaSirri(sir)) return e;
      if (Hata e = anahtarTuret(sir, *makine, anahtar)) return e;
    }
    Baytlar blob(1 + kNonceBoyu + duz.size() + kEtiketBoyu);
    blob[0] = kSurum;
    const std::span<std::uint8_t> nonce(blob.data() + 1, kNonceBoyu);
    if (Hata e = protokol::RastgeleDoldur(nonce)) return e;
    auto b = sifreAc(anahtar, nonce, kSurum, rol, true);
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

  Beklenen<Baytlar> Coz(BaytGorunum blob, std::string_view rol) override {
    if (blob.size() < 1 + kNonceBoyu + kEtiketBoyu) return errKisa();
    if (blob[0] != kSurum && blob[0] != kRolsuzSurum) return errSurumBilinmiyor();
    if (blob.size() > kEnBuyukVeri) return Hata::Yeni("anahtar: koruma çok büyük");
    if (Hata e = protokol::KriptoHazirla()) return e;
    auto makine = makineKimligi();
    if (!makine) return makine.hata();
    CozmeSirlari sirlar;
    if (Hata e = CozmeSirlariAl(sirlar)) return e;
    Baytlar duz;
    for (const AnaSir& sir : sirlar.sirlar) {
      Anahtar anahtar{};
      Silici anahtarSilici(anahtar);
      if (Hata e = anahtarTuret(sir, *makine, anahtar)) return e;
      auto acildi = tekAnahtarlaCoz(anahtar, blob, rol, duz);
      if (!acildi) return acildi.hata();
      if (*acildi) return duz;
    }
    // The Secret Service may hold the right secret once it answers again: not a lasting failure.
    if (sirlar.servisHatasi) return sirlar.servisHatasi;
    return errDogrulanamadi();
  }
};

}  // namespace

std::shared_ptr<Koruyucu> YerelKoruyucu() { return std::make_shared<LinuxKoruyucu>(); }

bool KorumaAcilamaz(const Hata& h) {
  return h.Iceriyor(errDogrulanamadi()) || h.Iceriyor(ErrAnaSirYok()) || h.Iceriyor(errKisa()) ||
         h.Iceriyor(errSurumBilinmiyor());
}

}  // namespace yorvel::anahtar::ic
