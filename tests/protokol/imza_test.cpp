/*
 * Checks the signing layer end to end: Imzala and ImzaDogrula against the two Ed25519 vectors of
 * RFC 8032, fresh key pairs from AnahtarCiftiUret, the rejection texts for malformed private keys
 * and base64 inputs, the fingerprint and digest helpers, and the byte layout of the challenge
 * message. Inputs are built from hex through the hex and birlestir helpers. Signatures are
 * compared as base64 text. A private key is handled as the 32-byte seed followed by its 32-byte
 * public key.
 */
#include "ortak/hata_eslesme.h"
#include "protokol/imza.h"

#include <gtest/gtest.h>

#include <string>

#include "protokol/base64.h"

namespace yorvel::protokol {
namespace {

// Reads the text two hex digits at a time. A trailing odd digit is dropped, so "" yields no bytes,
// which is the empty message of the first vector. A non-hex pair makes std::stoi throw.
Baytlar hex(std::string_view h) {
  Baytlar b;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
    b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  }
  return b;
}

// Returns a followed by b. It builds the 64-byte private key as seed then public key.
Baytlar birlestir(const Baytlar& a, const Baytlar& b) {
  Baytlar c = a;
  c.insert(c.end(), b.begin(), b.end());
  return c;
}

// Test vectors 1 and 2 of RFC 8032 section 7.1.
const struct {
  const char* tohum;
  const char* genel;
  const char* mesaj;
  const char* imza;
} kVektorler[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
};

TEST(Imza, Rfc8032Vektorleri) {
  for (const auto& v : kVektorler) {
    const Baytlar ozel = birlestir(hex(v.tohum), hex(v.genel));
    const Baytlar mesaj = hex(v.mesaj);
    auto imza = Imzala(ozel, mesaj);
    ASSERT_TAMAM(imza);
    // Ed25519 signing is deterministic, so once both sides are base64 the produced signature must
    // equal the vector exactly.
    EXPECT_EQ(*imza, Base64Kodla(hex(v.imza)));
    EXPECT_TRUE(ImzaDogrula(hex(v.genel), mesaj, *imza));
  }
}

TEST(Imza, UretImzalaDogrula) {
  auto a = AnahtarCiftiUret();
  auto b = AnahtarCiftiUret();
  ASSERT_TRUE(a && b);
  // Two calls must draw different keys rather than repeat a fixed pair.
  EXPECT_NE(a->genel, b->genel);
  EXPECT_NE(a->ozel, b->ozel);
  // The last 32 bytes of the private key must equal the public key; BozukOzelAnahtar shows that
  // Imzala refuses a key where they differ.
  EXPECT_TRUE(std::equal(a->genel.begin(), a->genel.end(), a->ozel.begin() + 32));

  const Baytlar nonce(32, 7);
  const Baytlar mesaj = MeydanMesaji(nonce, "relay.example", "2026-01-02T03:04:05Z");
  auto imza = Imzala(a->ozel, mesaj);
  ASSERT_TAMAM(imza);
  // A 64-byte signature is 21 full 3-byte groups plus 1 byte. Base64 therefore gives 22 groups of
  // 4, which is 88 characters, and the last group is padded with two '='.
  EXPECT_EQ(imza->size(), 88u);
  EXPECT_EQ(imza->substr(86), "==");
  EXPECT_TRUE(ImzaDogrula(a->genel, mesaj, *imza));

  // Another key, another host or another time text does not verify.
  EXPECT_FALSE(ImzaDogrula(b->genel, mesaj, *imza));
  // The host is signed byte for byte, so changing one letter's case changes the message and breaks
  // verification.
  EXPECT_FALSE(ImzaDogrula(a->genel, MeydanMesaji(nonce, "Relay.example", "2026-01-02T03:04:05Z"), *imza));
  EXPECT_FALSE(ImzaDogrula(a->genel, MeydanMesaji(nonce, "relay.example", "2026-01-02T03:04:05"), *imza));
  std::string bozuk = *imza;
  // Flipping one base64 character changes the decoded signature bytes, so verification must fail.
  bozuk[10] = bozuk[10] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(ImzaDogrula(a->genel, mesaj, bozuk));
  // Dropping the '==' padding leaves 86 characters, and the decoder refuses this instead of
  // repairing it.
  EXPECT_FALSE(ImzaDogrula(a->genel, mesaj, imza->substr(0, 86)));
  // A public key one byte short must make verification return false.
  EXPECT_FALSE(ImzaDogrula(BaytGorunum(a->genel).first(31), mesaj, *imza));
}

TEST(Imza, BozukOzelAnahtar) {
  auto a = AnahtarCiftiUret();
  ASSERT_TRUE(a);
  const Baytlar mesaj = {1, 2, 3};
  // Every length other than 64 gives the same text. This includes 32, a bare seed, and the
  // neighbouring sizes 63 and 65.
  for (std::size_t boy : {0u, 32u, 63u, 65u}) {
    auto imza = Imzala(Baytlar(boy, 1), mesaj);
    ASSERT_FALSE(imza);
    EXPECT_EQ(imza.hata().Metin(), "protokol: özel anahtar 64 bayt olmalı");
  }
  // Second half is not the public key of the seed.
  Baytlar yanlis(a->ozel.begin(), a->ozel.end());
  // Byte 40 lies in the public half (bytes 32..63), so the seed no longer yields that half and
  // signing is refused.
  yanlis[40] ^= 1;
  auto imza = Imzala(yanlis, mesaj);
  ASSERT_FALSE(imza);
  EXPECT_EQ(imza.hata().Metin(), "protokol: özel anahtarın genel yarısı tohumuna ait değil");
}

TEST(Imza, PubkeyVeNonceCoz) {
  // 32 bytes encode to 44 base64 characters with one '='; iyi is the form both decoders accept.
  const std::string iyi = Base64Kodla(Baytlar(32, 0xAB));
  ASSERT_TRUE(PubkeyCoz(iyi));
  EXPECT_EQ(*PubkeyCoz(iyi), Baytlar(32, 0xAB));
  ASSERT_TRUE(NonceCoz(iyi));

  // Each entry breaks exactly one rule: 31 or 33 bytes, the URL-safe alphabet, a missing '=' (43
  // characters), or a trailing newline. Both decoders reject it with their own text, and ParmakIzi
  // returns empty for it.
  const std::string reddedilenler[] = {
      "",
      Base64Kodla(Baytlar(31, 1)),
      Base64Kodla(Baytlar(33, 1)),
      std::string(iyi).replace(0, 2, "-_"),  // URL-safe alphabet
      iyi.substr(0, 43),                     // "=" padding missing
      iyi + "\n",
  };
  for (const auto& r : reddedilenler) {
    auto p = PubkeyCoz(r);
    ASSERT_FALSE(p) << r;
    EXPECT_EQ(p.hata().Metin(), "protokol: pubkey 32 bayt base64 olmalı");
    auto n = NonceCoz(r);
    ASSERT_FALSE(n) << r;
    EXPECT_EQ(n.hata().Metin(), "protokol: nonce 32 bayt base64 olmalı");
    EXPECT_EQ(ParmakIzi(r), "");
  }
}

TEST(Imza, ParmakIziVeAnahtarOzeti) {
  Baytlar genel(32, 0);
  genel[0] = 0x0A;
  genel[1] = 0xFF;
  genel[2] = 0x10;
  // The fingerprint is the first four public-key bytes in lowercase hex, so 0a ff 10 00 gives
  // "0aff1000".
  EXPECT_EQ(ParmakIzi(PubkeyKodla(genel)), "0aff1000");

  // An empty text gives an empty result rather than a digest. Other texts give 64 hex digits over
  // the exact bytes passed in.
  EXPECT_EQ(AnahtarOzeti(""), "");
  EXPECT_EQ(AnahtarOzeti("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_NE(AnahtarOzeti(" abc"), AnahtarOzeti("abc"));  // no trimming here
}

TEST(Imza, MeydanMesajiDuzeni) {
  Baytlar nonce(32);
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(i + 1);
  const std::string host = "relay.abc", zaman = "2026-01-02T03:04:05Z";
  ASSERT_EQ(kMeydanEtiketi.size(), 21u);
  const Baytlar m = MeydanMesaji(nonce, host, zaman);
  // The layout is tag, 0, nonce, 0, host, 0, time, which comes to 21 + 1 + 32 + 1 + 9 + 1 + 20 =
  // 85 bytes. The fixed offsets below check each field and separator.
  ASSERT_EQ(m.size(), 85u);
  EXPECT_EQ(std::string(m.begin(), m.begin() + 21), kMeydanEtiketi);
  EXPECT_EQ(m[21], 0);
  EXPECT_EQ(Baytlar(m.begin() + 22, m.begin() + 54), nonce);
  EXPECT_EQ(m[54], 0);
  EXPECT_EQ(std::string(m.begin() + 55, m.begin() + 64), host);
  EXPECT_EQ(m[64], 0);
  EXPECT_EQ(std::string(m.begin() + 65, m.end()), zaman);
}

}  // namespace
}  // namespace yorvel::protokol
