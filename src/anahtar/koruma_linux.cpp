// Data protection on Linux, in place of the user-scope data-protection API of Windows.
//
// Key: HKDF-SHA256 of the per-user master secret (a random file of the user's own, outside the key
// directory), with the machine identity (/etc/machine-id) in the context, so that a blob copied to
// another user or another machine cannot be opened. Cipher: AES-256-GCM.
// Blob: version byte (1) | nonce (12) | ciphertext | tag (16); the version byte is authenticated.
#include <gcrypt.h>

#include <string>

#include "anahtar/ana_sir_linux.h"
#include "anahtar/gizli.h"
#include "anahtar/koruma.h"
#include "anahtar/posix_linux.h"
#include "protokol/imza.h"
#include "temel/metin.h"

namespace yorvel::anahtar::ic {

namespace {

constexpr std::uint8_t kSurum = 1;
constexpr std::size_t kNonceBoyu = 12;
constexpr std::size_t kEtiketBoyu = 16;
constexpr std::size_t kAnahtarBoyu = 32;
constexpr std::string_view kBaglamEtiketi = "yorvel anahtar koruma v1";

using Anahtar = std::array<std::uint8_t, kAnahtarBoyu>;

Hata gcryptHatasi(std::string_view islem, gcry_error_t kod) {
  return Hata::Yeni("anahtar: " + std::string(islem) + ": " + gcry_strerror(kod));
}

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

Hata hmac(BaytGorunum anahtar, std::initializer_list<BaytGorunum> parcalar, Anahtar& cikti) {
  gcry_mac_hd_t hd = nullptr;
  if (gcry_error_t k = gcry_mac_open(&hd, GCRY_MAC_HMAC_SHA256, 0, nullptr)) {
    return gcryptHatasi("HMAC açılamadı", k);
  }
  gcry_error_t k = gcry_mac_setkey(hd, anahtar.data(), anahtar.size());
  for (BaytGorunum p : parcalar) {
    if (!k) k = gcry_mac_write(hd, p.data(), p.size());
  }
  std::size_t boy = cikti.size();
  if (!k) k = gcry_mac_read(hd, cikti.data(), &boy);
  gcry_mac_close(hd);
  if (k) return gcryptHatasi("HMAC hesaplanamadı", k);
  return {};
}

// HKDF-SHA256 (RFC 5869) with one block of output: salt = the label, info = label 0x00 machine-id.
Hata anahtarTuret(bool olusturulsun, Anahtar& anahtar) {
  if (Hata e = protokol::KriptoHazirla()) return e;
  auto makine = makineKimligi();
  if (!makine) return makine.hata();
  AnaSir sir{};
  Silici sirSilici(sir);
  if (Hata e = AnaSirAl(olusturulsun, sir)) return e;
  const BaytGorunum etiket(reinterpret_cast<const std::uint8_t*>(kBaglamEtiketi.data()),
                           kBaglamEtiketi.size());
  const BaytGorunum kimlik(reinterpret_cast<const std::uint8_t*>(makine->data()), makine->size());
  const std::uint8_t sifir = 0, bir = 1;
  Anahtar prk{};
  Silici prkSilici(prk);
  if (Hata e = hmac(etiket, {sir}, prk)) return e;
  return hmac(prk, {etiket, BaytGorunum(&sifir, 1), kimlik, BaytGorunum(&bir, 1)}, anahtar);
}

// An AES-256-GCM handle with key and nonce set and the version byte authenticated.
Beklenen<gcry_cipher_hd_t> sifreAc(const Anahtar& anahtar, BaytGorunum nonce) {
  gcry_cipher_hd_t hd = nullptr;
  if (gcry_error_t k = gcry_cipher_open(&hd, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0)) {
    return gcryptHatasi("şifre açılamadı", k);
  }
  const std::uint8_t surum = kSurum;
  gcry_error_t k = gcry_cipher_setkey(hd, anahtar.data(), anahtar.size());
  if (!k) k = gcry_cipher_setiv(hd, nonce.data(), nonce.size());
  if (!k) k = gcry_cipher_authenticate(hd, &surum, 1);
  if (k) {
    gcry_cipher_close(hd);
    return gcryptHatasi("şifre kurulamadı", k);
  }
  return hd;
}

class LinuxKoruyucu final : public Koruyucu {
 public:
  Beklenen<Baytlar> Koru(BaytGorunum duz) override {
    Anahtar anahtar{};
    Silici anahtarSilici(anahtar);
    if (Hata e = anahtarTuret(true, anahtar)) return e;
    Baytlar blob(1 + kNonceBoyu + duz.size() + kEtiketBoyu);
    blob[0] = kSurum;
    const std::span<std::uint8_t> nonce(blob.data() + 1, kNonceBoyu);
    if (Hata e = protokol::RastgeleDoldur(nonce)) return e;
    auto hd = sifreAc(anahtar, nonce);
    if (!hd) return hd.hata();
    std::uint8_t* govde = blob.data() + 1 + kNonceBoyu;
    gcry_error_t k = gcry_cipher_final(*hd);
    if (!k) k = gcry_cipher_encrypt(*hd, govde, duz.size(), duz.data(), duz.size());
    if (!k) k = gcry_cipher_gettag(*hd, govde + duz.size(), kEtiketBoyu);
    gcry_cipher_close(*hd);
    if (k) return gcryptHatasi("şifrelenemedi", k);
    return blob;
  }

  Beklenen<Baytlar> Coz(BaytGorunum blob) override {
    if (blob.size() < 1 + kNonceBoyu + kEtiketBoyu) return Hata::Yeni("anahtar: koruma kısa");
    if (blob[0] != kSurum) return Hata::Yeni("anahtar: koruma sürümü bilinmiyor");
    Anahtar anahtar{};
    Silici anahtarSilici(anahtar);
    if (Hata e = anahtarTuret(false, anahtar)) return e;
    const BaytGorunum nonce = blob.subspan(1, kNonceBoyu);
    const BaytGorunum govde = blob.subspan(1 + kNonceBoyu, blob.size() - 1 - kNonceBoyu - kEtiketBoyu);
    const BaytGorunum etiket = blob.last(kEtiketBoyu);
    auto hd = sifreAc(anahtar, nonce);
    if (!hd) return hd.hata();
    Baytlar duz(govde.size());
    gcry_error_t k = gcry_cipher_final(*hd);
    if (!k) k = gcry_cipher_decrypt(*hd, duz.data(), duz.size(), govde.data(), govde.size());
    if (!k) k = gcry_cipher_checktag(*hd, etiket.data(), etiket.size());
    gcry_cipher_close(*hd);
    if (k) {
      BellekSil(duz);
      if (gcry_err_code(k) == GPG_ERR_CHECKSUM) {
        return Hata::Yeni("anahtar: koruma doğrulanamadı (başka kullanıcı, başka makine ya da bozuk)");
      }
      return gcryptHatasi("çözülemedi", k);
    }
    return duz;
  }
};

}  // namespace

std::shared_ptr<Koruyucu> YerelKoruyucu() { return std::make_shared<LinuxKoruyucu>(); }

}  // namespace yorvel::anahtar::ic
