/*
 * Keeps the 32-byte key file and seals values with AES-256-GCM through OpenSSL's EVP interface.
 * GizliAnahtarHazirla reads an existing key, or creates one with DosyaOlustur and falls back to
 * reading when another process created it first. GizliSifrele lays out the version byte, nonce,
 * ciphertext and tag in one buffer. GizliCoz checks the version and minimum length, then splits
 * the same layout and lets the final tag check decide. `baglam` is fed as additional authenticated
 * data on both sides, so the same key and the same context are needed to open a value.
 */
#include "relay/depo/gizli_kutu.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/hata_linux.h"
#include "relay/depo/veri_dizini.h"
#include "relay/hesap/rastgele.h"

namespace yorvel::relay {
namespace {

constexpr std::uint8_t kSurum = 1;
// A 96-bit nonce, drawn fresh for every GizliSifrele call.
constexpr int kNonceBoyu = 12;
constexpr int kEtiketBoyu = 16;

// This deleter lets unique_ptr free the EVP context on every return path, including a failure
// partway through the chain.
struct BaglamSilici {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Sifreleyici = std::unique_ptr<EVP_CIPHER_CTX, BaglamSilici>;

Beklenen<Baytlar> anahtarOku(const std::string& yol) {
  struct stat st {};
  if (::stat(yol.c_str(), &st) != 0) return platform::SistemHatasi("relay: gizli anahtar okunamadı " + yol, errno);
  // The mask 077 catches any group or other permission bit. For example, 0640 is refused while
  // 0600 and 0400 are accepted.
  if ((st.st_mode & 077) != 0) {
    return Hata::Yeni("relay: gizli anahtar dosyasını sahibinden başkası okuyabiliyor (chmod 600 " + yol + ")");
  }
  // Reading at most one byte past the key size is enough to tell a 32-byte file from a longer one.
  // A 33-byte file fails the size check below, and a larger one fails inside DosyaOku.
  auto icerik = DosyaOku(yol, kGizliAnahtarBoyu + 1);
  if (!icerik) return icerik.hata();
  // An empty optional here means the file disappeared between stat and the read.
  if (!*icerik || (*icerik)->size() != kGizliAnahtarBoyu) {
    return Hata::Yeni("relay: gizli anahtar dosyası bozuk (32 bayt olmalı): " + yol);
  }
  return Baytlar((*icerik)->begin(), (*icerik)->end());
}

}  // namespace

Beklenen<Baytlar> GizliAnahtarHazirla(const std::string& yol) {
  // An existing file is read directly. A race with another creator is caught by DosyaOlustur
  // below.
  if (::access(yol.c_str(), F_OK) == 0) return anahtarOku(yol);
  // Written whole under a private name, then given the name only where it is free: when another
  // process got there first, its key is the one.
  auto uretilen = hesap::RastgeleBaytlar(kGizliAnahtarBoyu);
  if (!uretilen) return uretilen.hata();
  Baytlar anahtar = std::move(*uretilen);
  // A byte view of the raw key, for the file writer.
  const std::string_view metin(reinterpret_cast<const char*>(anahtar.data()), anahtar.size());
  if (Hata h = platform::DosyaOlustur(yol, metin, 0600)) {
    // The name is already taken, so the other process's key is read and the one generated here is
    // dropped.
    if (h.Iceriyor(platform::ErrDosyaVar())) return anahtarOku(yol);
    return Hata::Sar("relay: gizli anahtar yazılamadı: ", h);
  }
  return anahtar;
}

Beklenen<Baytlar> GizliSifrele(BaytGorunum anahtar, std::string_view acik, std::string_view baglam) {
  if (anahtar.size() != kGizliAnahtarBoyu) return Hata::Yeni("relay: gizli anahtar 32 bayt olmalı");
  // For example, a 5-byte plaintext gives 1 + 12 + 5 + 16 = 34 bytes.
  Baytlar cikti(1 + kNonceBoyu + acik.size() + kEtiketBoyu);
  cikti[0] = kSurum;
  std::uint8_t* nonce = cikti.data() + 1;
  std::uint8_t* kapali = nonce + kNonceBoyu;
  auto rastgele = hesap::RastgeleBaytlar(kNonceBoyu);
  if (!rastgele) return rastgele.hata();
  std::memcpy(nonce, rastgele->data(), kNonceBoyu);
  Sifreleyici c(EVP_CIPHER_CTX_new());
  int n = 0;
  // The && chain stops at the first failing call. The update with a null output feeds baglam as
  // AAD. GCM does not pad, so the ciphertext is exactly acik.size() bytes, and the tag is written
  // right after it.
  bool tamam = c && EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, anahtar.data(), nonce) == 1 &&
               EVP_EncryptUpdate(c.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(baglam.data()),
                                 static_cast<int>(baglam.size())) == 1 &&
               EVP_EncryptUpdate(c.get(), kapali, &n, reinterpret_cast<const unsigned char*>(acik.data()),
                                 static_cast<int>(acik.size())) == 1 &&
               EVP_EncryptFinal_ex(c.get(), kapali + n, &n) == 1 &&
               EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, kEtiketBoyu, kapali + acik.size()) == 1;
  if (!tamam) return Hata::Yeni("relay: şifrelenemedi");
  return cikti;
}

Beklenen<std::string> GizliCoz(BaytGorunum anahtar, BaytGorunum kapali, std::string_view baglam) {
  if (anahtar.size() != kGizliAnahtarBoyu) return Hata::Yeni("relay: gizli anahtar 32 bayt olmalı");
  // The minimum is 29 bytes, which is exactly the size of a sealed empty value.
  if (kapali.size() < 1 + kNonceBoyu + kEtiketBoyu || kapali[0] != kSurum) {
    return Hata::Yeni("relay: şifreli değer bozuk");
  }
  const std::uint8_t* nonce = kapali.data() + 1;
  const std::uint8_t* veri = nonce + kNonceBoyu;
  // For example, 34 bytes of input leave boy = 5 bytes of ciphertext.
  const std::size_t boy = kapali.size() - 1 - kNonceBoyu - kEtiketBoyu;
  std::string acik(boy, '\0');
  Baytlar etiket(veri + boy, veri + boy + kEtiketBoyu);
  Sifreleyici c(EVP_CIPHER_CTX_new());
  int n = 0;
  // The expected tag is set before DecryptFinal, which compares it. A wrong key, any changed byte
  // or a different baglam fails there, and the partly written plaintext is not returned.
  bool tamam = c && EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, anahtar.data(), nonce) == 1 &&
               EVP_DecryptUpdate(c.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(baglam.data()),
                                 static_cast<int>(baglam.size())) == 1 &&
               EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char*>(acik.data()), &n, veri,
                                 static_cast<int>(boy)) == 1 &&
               EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, kEtiketBoyu, etiket.data()) == 1 &&
               EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char*>(acik.data()) + n, &n) == 1;
  if (!tamam) {
    return Hata::Yeni("relay: şifreli değer açılamadı (gizli anahtar bu veritabanının değil ya da değer bozuk)");
  }
  return acik;
}

}  // namespace yorvel::relay
