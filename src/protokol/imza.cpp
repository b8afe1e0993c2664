/*
 * Implements the device identity primitives over the kripto layer. A private key is 64 bytes: a
 * random 32-byte seed followed by the public key derived from it. Public keys, nonces and
 * signatures travel as strict base64 and are decoded with exact length checks. A challenge message
 * joins the label, nonce, relay host and time with single zero bytes. Imzala checks that the
 * public half matches the seed before it signs.
 */
#include "protokol/imza.h"

#include <algorithm>
#include <cstring>

#include "protokol/base64.h"
#include "protokol/kripto.h"
#include "protokol/url.h"
#include "temel/metin.h"

namespace yorvel::protokol {
namespace {

// Longer messages are refused: one of the crypto libraries takes lengths as int.
constexpr std::size_t kEnBuyukMesaj = 1u << 30;

// The size is checked with Base64Gecerli before Base64Coz allocates, so wrong-length input builds
// no bytes. Every failure gives the caller's single message.
Beklenen<Baytlar> tamBoyCoz(std::string_view metin, std::size_t boy, const char* hataMetni) {
  std::size_t n = 0;
  if (!Base64Gecerli(metin, &n) || n != boy) return Hata::Yeni(hataMetni);
  auto b = Base64Coz(metin);
  if (!b) return Hata::Yeni(hataMetni);
  return std::move(*b);
}

// Lowers only A..Z, so the result does not depend on the locale.
std::string kucukHarf(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

Hata KriptoHazirla() { return kripto::Hazirla(); }

Hata RastgeleDoldur(std::span<std::uint8_t> hedef) { return kripto::Rastgele(hedef); }

Beklenen<AnahtarCifti> AnahtarCiftiUret() {
  if (Hata h = KriptoHazirla()) return Hata::Sar("protokol: anahtar üretilemedi: ", h);
  AnahtarCifti cift;
  if (Hata h = kripto::Rastgele(std::span<std::uint8_t>(cift.ozel.data(), 32))) {
    return Hata::Sar("protokol: anahtar üretilemedi: ", h);
  }
  auto genel = kripto::GenelTuret(BaytGorunum(cift.ozel.data(), 32));
  if (!genel) {
    // The seed is zeroed before the error is returned, so the discarded pair does not keep it.
    std::fill(cift.ozel.begin(), cift.ozel.end(), std::uint8_t{0});
    return Hata::Sar("protokol: anahtar üretilemedi: ", genel.hata());
  }
  cift.genel = *genel;
  // Completes the 64-byte private form: the seed sits in bytes 0..31 and the public key is copied
  // into 32..63, the layout Imzala checks.
  std::copy(cift.genel.begin(), cift.genel.end(), cift.ozel.begin() + 32);
  return cift;
}

std::string PubkeyKodla(BaytGorunum genel) { return Base64Kodla(genel); }

Beklenen<Baytlar> PubkeyCoz(std::string_view metin) {
  return tamBoyCoz(metin, 32, "protokol: pubkey 32 bayt base64 olmalı");
}

Beklenen<Baytlar> NonceCoz(std::string_view metin) {
  return tamBoyCoz(metin, 32, "protokol: nonce 32 bayt base64 olmalı");
}

std::string ParmakIzi(std::string_view pubkeyMetni) {
  auto genel = PubkeyCoz(pubkeyMetni);
  // An undecodable key gives an empty string instead of an error. Otherwise only the first 4 of
  // the 32 decoded bytes go to Onaltilik.
  if (!genel) return {};
  return Onaltilik(BaytGorunum(genel->data(), 4));
}

std::string AnahtarOzeti(std::string_view metin) {
  std::array<std::uint8_t, 32> ozet{};
  // An empty input and a failed hash both give an empty string, which the anahtar_ozeti check
  // accepts.
  if (metin.empty() || !kripto::Sha256(metin, ozet)) return {};
  return Onaltilik(ozet);
}

Beklenen<std::string> RelayHost(std::string_view adres) {
  auto url = UrlCoz(adres);
  if (!url) return Hata::Sar("protokol: relay adresi çözülemedi: ", url.hata());
  // The host is lowered so that the host bound into a signature is the same whatever case the
  // address was written in.
  std::string host = kucukHarf(url->host);
  // A bare host name, or one with a port, has no "//" authority: "relay.example:443" reads as the
  // scheme "relay.example" with an opaque part. Read it once more as the authority of a wss address.
  if (host.empty()) {
    auto ikinci = UrlCoz("wss://" + std::string(adres));
    // If the second parse fails, host stays empty and the next check reports it.
    if (ikinci) host = kucukHarf(ikinci->host);
  }
  if (host.empty()) return Hata::Yeni("protokol: relay adresi host içermiyor");
  return host;
}

Baytlar MeydanMesaji(BaytGorunum nonce, std::string_view host, std::string_view zaman) {
  // The size is the four parts plus three separator bytes. The buffer starts zeroed, so each `++p`
  // leaves a zero separator. For example, a 32-byte nonce, host "a.b" and a 20-byte time give
  // 21+32+3+20+3 = 79 bytes.
  Baytlar m(kMeydanEtiketi.size() + nonce.size() + host.size() + zaman.size() + 3, 0);
  std::uint8_t* p = m.data();
  auto koy = [&p](const void* kaynak, std::size_t n) {
    // memcpy is skipped when n is 0, so an empty view with a null data pointer never reaches it.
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
  // Only the 64-byte form, seed followed by public key, is accepted.
  if (ozel.size() != 64) return Hata::Yeni("protokol: özel anahtar 64 bayt olmalı");
  if (mesaj.size() > kEnBuyukMesaj) return Hata::Yeni("protokol: imzalanacak mesaj çok büyük");
  if (Hata h = KriptoHazirla()) return Hata::Sar("protokol: imzalanamadı: ", h);
  // Signing under a public half that does not belong to the seed would give a wrong signature and
  // can leak the seed; such a key is refused.
  auto genel = kripto::GenelTuret(ozel.first(32));
  if (!genel) return Hata::Sar("protokol: imzalanamadı: ", genel.hata());
  if (!std::equal(genel->begin(), genel->end(), ozel.begin() + 32)) {
    return Hata::Yeni("protokol: özel anahtarın genel yarısı tohumuna ait değil");
  }
  // The derived public key is passed on; after the check above it equals bytes 32..63.
  auto imza = kripto::Imzala(ozel.first(32), *genel, mesaj);
  if (!imza) return imza.hata();
  return Base64Kodla(*imza);
}

bool ImzaDogrula(BaytGorunum genel, BaytGorunum mesaj, std::string_view imzaB64) {
  // Every failure, a failed library setup included, reads as an invalid signature rather than as
  // an error.
  if (genel.size() != 32 || mesaj.size() > kEnBuyukMesaj || KriptoHazirla()) return false;
  std::size_t n = 0;
  if (!Base64Gecerli(imzaB64, &n) || n != 64) return false;
  auto rs = Base64Coz(imzaB64);
  if (!rs) return false;
  kripto::ImzaBaytlari imza{};
  // rs holds exactly 64 bytes here, the size checked above.
  std::copy(rs->begin(), rs->end(), imza.begin());
  return kripto::Dogrula(genel, mesaj, imza);
}

}  // namespace yorvel::protokol
