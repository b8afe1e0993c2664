// OpenSSL's libcrypto: the library the TLS transport already loads.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "protokol/kripto.h"
#include "protokol/openssl_hatasi_linux.h"

namespace yorvel::protokol {

// Takes the oldest entry of this thread's OpenSSL error queue and clears the rest, so the next
// call starts from an empty queue; the library's text for that code follows the prefix when there
// is one.
Hata OpensslHatasi(std::string_view onek) {
  const unsigned long kod = ERR_get_error();
  ERR_clear_error();
  std::string metin(onek);
  if (kod != 0) {
    char aciklama[256];
    // ERR_error_string_n truncates to the buffer and always terminates it.
    ERR_error_string_n(kod, aciklama, sizeof aciklama);
    metin += std::string(": ") + aciklama;
  }
  return Hata::Yeni(metin);
}

}  // namespace yorvel::protokol

namespace yorvel::protokol::kripto {
namespace {

struct PkeySil {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeySil>;
struct MdSil {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdBaglam = std::unique_ptr<EVP_MD_CTX, MdSil>;

// Fills `hedef` in pieces the library's int lengths can carry.
bool doldur(std::span<std::uint8_t> hedef, int (*kaynak)(unsigned char*, int)) {
  // The library's length is an int, so a larger span is filled INT_MAX bytes at a time; for
  // example, 3 GiB is filled as 2147483647 bytes and then 1073741825. Any piece that does not
  // return 1 fails the whole fill.
  while (!hedef.empty()) {
    const std::size_t n = std::min<std::size_t>(hedef.size(), INT_MAX);
    if (kaynak(hedef.data(), static_cast<int>(n)) != 1) return false;
    hedef = hedef.subspan(n);
  }
  return true;
}

}  // namespace

// libcrypto needs no set-up here, so this always succeeds.
Hata Hazirla() { return Hata(); }

Hata Rastgele(std::span<std::uint8_t> hedef) {
  if (!doldur(hedef, &RAND_bytes)) return OpensslHatasi("protokol: rastgele bayt alınamadı");
  return Hata();
}

Beklenen<Genel> GenelTuret(BaytGorunum tohum) {
  // A seed of any length other than 32 bytes gives no key.
  Pkey anahtar(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, tohum.data(), tohum.size()));
  if (!anahtar) return OpensslHatasi("protokol: anahtar okunamadı");
  Genel genel{};
  std::size_t boy = genel.size();
  if (EVP_PKEY_get_raw_public_key(anahtar.get(), genel.data(), &boy) != 1 || boy != genel.size()) {
    return OpensslHatasi("protokol: genel anahtar türetilemedi");
  }
  return genel;
}

bool Sha256(std::string_view veri, std::array<std::uint8_t, 32>& ozet) {
  unsigned int boy = 0;
  // On failure the queue is cleared, so no stale entry ends up in a later OpensslHatasi message.
  if (EVP_Digest(veri.data(), veri.size(), ozet.data(), &boy, EVP_sha256(), nullptr) != 1 || boy != ozet.size()) {
    ERR_clear_error();
    return false;
  }
  return true;
}

Beklenen<ImzaBaytlari> Imzala(BaytGorunum tohum, const Genel&, BaytGorunum mesaj) {
  Pkey anahtar(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, tohum.data(), tohum.size()));
  if (!anahtar) return OpensslHatasi("protokol: imzalanamadı");
  MdBaglam baglam(EVP_MD_CTX_new());
  ImzaBaytlari imza{};
  std::size_t boy = imza.size();
  // Ed25519 is signed in one shot with no digest named, and the signature must come back exactly
  // 64 bytes long.
  if (!baglam || EVP_DigestSignInit(baglam.get(), nullptr, nullptr, nullptr, anahtar.get()) != 1 ||
      EVP_DigestSign(baglam.get(), imza.data(), &boy, mesaj.data(), mesaj.size()) != 1 || boy != imza.size()) {
    return OpensslHatasi("protokol: imzalanamadı");
  }
  return imza;
}

bool Dogrula(BaytGorunum genel, BaytGorunum mesaj, const ImzaBaytlari& imza) {
  Pkey anahtar(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, genel.data(), genel.size()));
  MdBaglam baglam(EVP_MD_CTX_new());
  const bool gecerli = anahtar && baglam &&
                       EVP_DigestVerifyInit(baglam.get(), nullptr, nullptr, nullptr, anahtar.get()) == 1 &&
                       EVP_DigestVerify(baglam.get(), imza.data(), imza.size(), mesaj.data(), mesaj.size()) == 1;
  // Cleared whatever the outcome, because a rejected signature leaves entries in the queue.
  ERR_clear_error();
  return gecerli;
}

}  // namespace yorvel::protokol::kripto
