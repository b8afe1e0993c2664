/*
 * Wraps OpenSSL's RAND_bytes as the single source of random bytes for accounts and builds random
 * text on it by rejection sampling. It also converts between bytes and base32 by moving bits
 * through a small buffer, five at a time out and eight at a time in.
 */
#include "relay/hesap/rastgele.h"

#include <openssl/rand.h>

#include <climits>

namespace yorvel::relay::hesap {

namespace {
constexpr char kBase32Alfabe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
}

Beklenen<Baytlar> RastgeleBaytlar(std::size_t n) {
  Baytlar b(n);
  // RAND_bytes takes an int count, so larger requests are refused; n == 0 returns an empty buffer
  // without calling it.
  if (n > INT_MAX || (n > 0 && RAND_bytes(b.data(), static_cast<int>(n)) != 1)) {
    return Hata::Yeni("rastgele sayı üreteci çalışmadı");
  }
  return b;
}

Beklenen<std::string> RastgeleMetin(std::size_t n, std::string_view alfabe) {
  if (alfabe.empty() || alfabe.size() > 256) return Hata::Yeni("rastgele metin: geçersiz alfabe");
  // Bytes at or above the largest multiple of the alphabet's size are thrown away.
  const std::size_t sinir = 256 - 256 % alfabe.size();
  std::string sonuc;
  while (sonuc.size() < n) {
    // Each round asks for the characters still missing plus 8 spare bytes to cover rejections;
    // rounds repeat until n characters are kept, and n == 0 returns empty at once.
    auto b = RastgeleBaytlar(n - sonuc.size() + 8);
    if (!b) return b.hata();
    for (auto x : *b) {
      if (x < sinir && sonuc.size() < n) sonuc.push_back(alfabe[x % alfabe.size()]);
    }
  }
  return sonuc;
}

std::string Base32(BaytGorunum veri) {
  std::string s;
  unsigned tampon = 0;
  int bit = 0;
  for (auto b : veri) {
    // Fewer than 13 unread bits remain after the shift, so losing higher bits of the unsigned does
    // not change the output.
    tampon = (tampon << 8) | b;
    bit += 8;
    while (bit >= 5) {
      s.push_back(kBase32Alfabe[(tampon >> (bit - 5)) & 31]);
      bit -= 5;
    }
  }
  // Leftover bits are padded with zeros on the right. One input byte gives two characters: one
  // from its first 5 bits, and one from its last 3 bits plus two zeros. 20 bytes give exactly 32
  // characters with nothing left over.
  if (bit > 0) s.push_back(kBase32Alfabe[(tampon << (5 - bit)) & 31]);
  return s;
}

Beklenen<Baytlar> Base32Coz(std::string_view metin) {
  Baytlar sonuc;
  unsigned tampon = 0;
  int bit = 0;
  for (char c : metin) {
    if (c == ' ' || c == '=') continue;
    int deger;
    if (c >= 'A' && c <= 'Z') deger = c - 'A';
    else if (c >= 'a' && c <= 'z') deger = c - 'a';
    else if (c >= '2' && c <= '7') deger = c - '2' + 26;
    else return Hata::Yeni("base32: geçersiz karakter");
    tampon = (tampon << 5) | static_cast<unsigned>(deger);
    bit += 5;
    // Fewer than 8 bits left at the end are dropped, so 32 characters give back exactly 20 bytes.
    if (bit >= 8) {
      sonuc.push_back(static_cast<std::uint8_t>(tampon >> (bit - 8)));
      bit -= 8;
    }
  }
  return sonuc;
}

}  // namespace yorvel::relay::hesap
