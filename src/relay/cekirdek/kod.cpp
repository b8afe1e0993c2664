/*
 * Derives the code from the first eight HMAC bytes, read big-endian, taking the remainder by one
 * million.
 */
#include "relay/cekirdek/kod.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstdio>

namespace yorvel::relay {

std::string KodTuret(BaytGorunum sir, BaytGorunum genel) {
  unsigned char ozet[EVP_MAX_MD_SIZE];
  unsigned int uzunluk = 0;
  HMAC(EVP_sha256(), sir.data(), static_cast<int>(sir.size()), genel.data(), genel.size(), ozet,
       &uzunluk);
  std::uint64_t sayi = 0;
  for (int i = 0; i < 8; ++i) sayi = (sayi << 8) | ozet[i];
  char metin[8];
  // Zero padding turns a remainder of 4217 into "004217"; eight bytes hold six digits and the NUL.
  std::snprintf(metin, sizeof metin, "%06u", static_cast<unsigned>(sayi % 1000000u));
  return metin;
}

}  // namespace yorvel::relay
