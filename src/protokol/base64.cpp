#include "protokol/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace yorvel::protokol {
namespace {

constexpr char kAlfabe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kGecersiz = 0xFF;

constexpr std::array<std::uint8_t, 256> tabloKur() {
  std::array<std::uint8_t, 256> t{};
  for (auto& x : t) x = kGecersiz;
  for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlfabe[i])] = i;
  return t;
}
constexpr std::array<std::uint8_t, 256> kDegerler = tabloKur();

inline std::uint8_t deger(char c) { return kDegerler[static_cast<unsigned char>(c)]; }

// Two characters for every 12 bits, so that three bytes take two look-ups.
constexpr std::array<std::array<char, 2>, 4096> ciftKur() {
  std::array<std::array<char, 2>, 4096> t{};
  for (std::size_t i = 0; i < 4096; ++i) t[i] = {kAlfabe[i >> 6], kAlfabe[i & 0x3F]};
  return t;
}
constexpr std::array<std::array<char, 2>, 4096> kCiftler = ciftKur();

// The value of a character already shifted into its place in a 24-bit group.
constexpr std::array<std::uint32_t, 256> kaydirilmisKur(int kaydir) {
  std::array<std::uint32_t, 256> t{};
  for (std::size_t i = 0; i < 256; ++i) t[i] = std::uint32_t{kDegerler[i] & 0x3Fu} << kaydir;
  return t;
}
constexpr std::array<std::uint32_t, 256> kK0 = kaydirilmisKur(18), kK1 = kaydirilmisKur(12),
                                         kK2 = kaydirilmisKur(6), kK3 = kaydirilmisKur(0);
inline std::uint32_t grup(const char* p) {
  return kK0[static_cast<unsigned char>(p[0])] | kK1[static_cast<unsigned char>(p[1])] |
         kK2[static_cast<unsigned char>(p[2])] | kK3[static_cast<unsigned char>(p[3])];
}

// Whether the first n characters are all in the alphabet. Blocks of 128 characters are tested with
// plain comparisons and no early exit inside a block, a loop that compilers turn into vector code;
// the rest goes through the table.
bool govdeGecerli(const char* p, std::size_t n) {
  constexpr std::size_t kBlok = 128;
  std::size_t i = 0;
  for (; i + kBlok <= n; i += kBlok) {
    std::uint8_t kotu = 0;  // byte-wide lanes keep the vector code dense
    for (std::size_t j = 0; j < kBlok; ++j) {
      const auto c = static_cast<std::uint8_t>(p[i + j]);
      // '/' and the ten digits are adjacent (0x2F..0x39).
      const bool uygun = (static_cast<std::uint8_t>(c - 'A') < 26) | (static_cast<std::uint8_t>(c - 'a') < 26) |
                         (static_cast<std::uint8_t>(c - '/') < 11) | (c == '+');
      kotu |= static_cast<std::uint8_t>(!uygun);
    }
    if (kotu) return false;
  }
  std::uint8_t birlesik = 0;
  for (; i < n; ++i) birlesik |= deger(p[i]);
  return (birlesik & 0xC0) == 0;  // an invalid character sets both top bits
}

// The last group of four: padding and zero pad bits. Gives the number of bytes it holds, or -1.
int sonDortlu(const char* p) {
  const std::uint8_t a = deger(p[0]), b = deger(p[1]);
  if ((a | b) & 0xC0) return -1;
  if (p[2] == '=') {
    if (p[3] != '=') return -1;
    return (b & 0x0F) == 0 ? 1 : -1;
  }
  const std::uint8_t c = deger(p[2]);
  if (c & 0xC0) return -1;
  if (p[3] == '=') return (c & 0x03) == 0 ? 2 : -1;
  return (deger(p[3]) & 0xC0) ? -1 : 3;
}

}  // namespace

std::string Base64Kodla(BaytGorunum veri) {
  std::string sonuc((veri.size() + 2) / 3 * 4, '=');
  const std::uint8_t* p = veri.data();
  char* o = sonuc.data();
  std::size_t i = 0;
  for (; i + 3 <= veri.size(); i += 3, o += 4) {
    const std::uint32_t x = std::uint32_t{p[i]} << 16 | std::uint32_t{p[i + 1]} << 8 | p[i + 2];
    std::memcpy(o, kCiftler[x >> 12].data(), 2);
    std::memcpy(o + 2, kCiftler[x & 0xFFF].data(), 2);
  }
  const std::size_t kalan = veri.size() - i;
  if (kalan > 0) {
    std::uint32_t x = std::uint32_t{p[i]} << 16;
    if (kalan == 2) x |= std::uint32_t{p[i + 1]} << 8;
    o[0] = kAlfabe[x >> 18];
    o[1] = kAlfabe[(x >> 12) & 0x3F];
    if (kalan == 2) o[2] = kAlfabe[(x >> 6) & 0x3F];
  }
  return sonuc;
}

bool Base64Gecerli(std::string_view metin, std::size_t* uzunluk) {
  const std::size_t n = metin.size();
  if (n % 4 != 0) return false;
  std::size_t bayt = 0;
  if (n > 0) {
    if (!govdeGecerli(metin.data(), n - 4)) return false;
    const int son = sonDortlu(metin.data() + n - 4);
    if (son < 0) return false;
    bayt = (n / 4 - 1) * 3 + static_cast<std::size_t>(son);
  }
  if (uzunluk) *uzunluk = bayt;
  return true;
}

Beklenen<Baytlar> Base64Coz(std::string_view metin) {
  std::size_t uzunluk = 0;
  if (!Base64Gecerli(metin, &uzunluk)) return Hata::Yeni("protokol: geçersiz base64");
  Baytlar sonuc(uzunluk);
  std::uint8_t* o = sonuc.data();
  const char* p = metin.data();
  const std::size_t tamDortlu = uzunluk / 3;
  for (std::size_t g = 0; g < tamDortlu; ++g, p += 4, o += 3) {
    const std::uint32_t x = grup(p);
    o[0] = static_cast<std::uint8_t>(x >> 16);
    o[1] = static_cast<std::uint8_t>(x >> 8);
    o[2] = static_cast<std::uint8_t>(x);
  }
  const std::size_t kalan = uzunluk % 3;
  if (kalan > 0) {
    const std::uint32_t x = std::uint32_t{deger(p[0])} << 18 | std::uint32_t{deger(p[1])} << 12 |
                            (kalan == 2 ? std::uint32_t{deger(p[2])} << 6 : 0u);
    o[0] = static_cast<std::uint8_t>(x >> 16);
    if (kalan == 2) o[1] = static_cast<std::uint8_t>(x >> 8);
  }
  return sonuc;
}

}  // namespace yorvel::protokol
