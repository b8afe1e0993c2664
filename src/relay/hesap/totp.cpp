/*
 * Implements TOTP for operator accounts. TotpSirUret makes the secret, TotpAdimi turns a
 * wall-clock time into a step, and TotpKodu computes a step's code with OpenSSL's HMAC-SHA1.
 * TotpDogrula tries the steps around now against a submitted code and refuses replays using the
 * last used step the caller keeps. OtpauthUri formats a secret for authenticator apps; secrets
 * travel as base32 text and are decoded only when a code is checked.
 */
#include "relay/hesap/totp.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "relay/hesap/rastgele.h"

namespace yorvel::relay::hesap {

const Hata& ErrTotpYanlis() {
  // Built once on first use and returned as the same object each time.
  static const Hata h = Hata::Yeni("TOTP kodu yanlış");
  return h;
}

const Hata& ErrTotpKullanildi() {
  static const Hata h = Hata::Yeni("TOTP kodu zaten kullanıldı");
  return h;
}

Beklenen<std::string> TotpSirUret() {
  auto b = RastgeleBaytlar(20);
  if (!b) return b.hata();
  return Base32(*b);
}

std::int64_t TotpAdimi(Saat::DuvarAni an) {
  const auto saniye =
      std::chrono::floor<std::chrono::seconds>(an.time_since_epoch()).count();
  // Floor division, so that times before 1970 do not share step 0.
  return saniye >= 0 ? saniye / kTotpAdimSaniye : -((-saniye + kTotpAdimSaniye - 1) / kTotpAdimSaniye);
}

std::string TotpKodu(BaytGorunum sir, std::int64_t adim, int basamak) {
  std::array<std::uint8_t, 8> sayac{};
  auto u = static_cast<std::uint64_t>(adim);
  // The step as an 8-byte big-endian counter; a negative step is sent as its two's-complement bit
  // pattern.
  for (int i = 7; i >= 0; --i, u >>= 8) sayac[static_cast<std::size_t>(i)] = u & 0xff;
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> mac{};
  unsigned uzunluk = 0;
  HMAC(EVP_sha1(), sir.data(), static_cast<int>(sir.size()), sayac.data(), sayac.size(), mac.data(),
       &uzunluk);
  // Dynamic truncation: the low 4 bits of the last byte of the 20-byte SHA-1 MAC pick an offset
  // from 0 to 15. The 4 bytes there, with the top bit cleared, form a 31-bit number.
  const unsigned kayma = mac[19] & 0x0f;
  const std::uint32_t sayi = (std::uint32_t{mac[kayma]} & 0x7f) << 24 | std::uint32_t{mac[kayma + 1]} << 16 |
                             std::uint32_t{mac[kayma + 2]} << 8 | mac[kayma + 3];
  std::uint32_t bolen = 1;
  for (int i = 0; i < basamak; ++i) bolen *= 10;
  std::string kod = std::to_string(sayi % bolen);
  // Left-pads with zeros: for basamak 6 and sayi % 10^6 = 4321, the code is "004321".
  return std::string(static_cast<std::size_t>(basamak) - kod.size(), '0') + kod;
}

Beklenen<std::int64_t> TotpDogrula(std::string_view sirBase32, std::string_view kod, Saat::DuvarAni an,
                                   std::optional<std::int64_t> sonKullanilan) {
  auto sir = Base32Coz(sirBase32);
  if (!sir) return Hata::Sar("TOTP sırrı okunamadı: ", sir.hata());
  if (sir->empty()) return Hata::Yeni("TOTP sırrı boş");
  // A code of any other length counts as a wrong code, not as a separate error.
  if (kod.size() != 6) return ErrTotpYanlis();
  const std::int64_t simdi = TotpAdimi(an);
  std::optional<std::int64_t> eslesen;
  // Every candidate is computed and compared, whichever matches, so the time taken tells nothing.
  for (std::int64_t adim = simdi - 1; adim <= simdi + 1; ++adim) {
    const std::string beklenen = TotpKodu(*sir, adim, 6);
    // If more than one step matches, eslesen keeps the earliest.
    if (CRYPTO_memcmp(beklenen.data(), kod.data(), 6) == 0 && !eslesen) eslesen = adim;
  }
  if (!eslesen) return ErrTotpYanlis();
  // Example: with sonKullanilan 100, a code matching step 100 is refused as a replay, while one
  // matching step 101 succeeds and returns 101.
  if (sonKullanilan && *eslesen <= *sonKullanilan) return ErrTotpKullanildi();
  return *eslesen;
}

namespace {

// Writes each byte outside A-Z, a-z, 0-9 and -._~ as '%' plus two upper case hex digits, working
// on unsigned bytes so UTF-8 text is encoded byte by byte.
std::string yuzdeKodla(std::string_view s) {
  static constexpr char kRakam[] = "0123456789ABCDEF";
  std::string sonuc;
  for (unsigned char c : s) {
    const bool serbest = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '.' || c == '_' || c == '~';
    if (serbest) {
      sonuc.push_back(static_cast<char>(c));
    } else {
      sonuc.push_back('%');
      sonuc.push_back(kRakam[c >> 4]);
      sonuc.push_back(kRakam[c & 15]);
    }
  }
  return sonuc;
}

}  // namespace

std::string OtpauthUri(std::string_view duzenleyen, std::string_view hesap, std::string_view sirBase32) {
  const std::string d = yuzdeKodla(duzenleyen);
  // The issuer appears both as the label prefix and as the issuer parameter; algorithm, digits and
  // period match what TotpKodu and TotpDogrula use.
  return "otpauth://totp/" + d + ":" + yuzdeKodla(hesap) + "?secret=" + yuzdeKodla(sirBase32) +
         "&issuer=" + d + "&algorithm=SHA1&digits=6&period=30";
}

}  // namespace yorvel::relay::hesap
