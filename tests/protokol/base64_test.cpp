#include "protokol/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace yorvel::protokol {
namespace {

Baytlar baytlar(std::string_view s) { return Baytlar(s.begin(), s.end()); }

TEST(Base64, RfcOrnekleriIkiYonde) {
  const struct {
    const char* duz;
    const char* kodlu;
  } durumlar[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(Base64Kodla(baytlar(d.duz)), d.kodlu);
    auto cozulen = Base64Coz(d.kodlu);
    ASSERT_TRUE(cozulen) << d.kodlu;
    EXPECT_EQ(*cozulen, baytlar(d.duz));
    std::size_t n = 99;
    EXPECT_TRUE(Base64Gecerli(d.kodlu, &n));
    EXPECT_EQ(n, std::string_view(d.duz).size());
  }
}

TEST(Base64, KatiKurallarReddedilir) {
  const char* reddedilenler[] = {
      "Zg",          // padding missing
      "Zg=",         // length not a multiple of 4
      "Zh==",        // non-zero pad bits
      "Zm9=",        // non-zero pad bits, one "="
      "Z===",        // too much padding
      "====",
      "Zg==Zg==",    // something after the padding
      "Zm=v",        // "=" inside a group
      "Zm9v\n",      // white space
      " Zm9v",
      "Zm 9v",
      "-_-_",        // URL-safe alphabet
      "Zm9vYmFyYmF6YmF6YmF6YmF6YmF6Ym-6",
      "Zm9vYmFyYmF6YmF6YmF6YmF6YmF6Ym\x80Z",
  };
  for (const char* r : reddedilenler) {
    EXPECT_FALSE(Base64Gecerli(r)) << r;
    EXPECT_FALSE(Base64Coz(r)) << r;
  }
  EXPECT_FALSE(Base64Gecerli(std::string_view("Zm9v\0Zm9", 8)));
}

// Every byte value at every position, through the block-wise check (128 characters at a time) and
// the character-wise tail.
TEST(Base64, HerKonumdaHerBayt) {
  const std::string iyi = Base64Kodla(Baytlar(150, 0xA5));  // 200 characters
  for (std::size_t konum = 0; konum + 4 < iyi.size(); ++konum) {
    for (int c = 0; c < 256; ++c) {
      std::string s = iyi;
      s[konum] = static_cast<char>(c);
      const bool alfabede = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '+' || c == '/';
      ASSERT_EQ(Base64Gecerli(s), alfabede) << konum << " " << c;
    }
  }
}

TEST(Base64, RastgeleGidisDonus) {
  std::mt19937 uretec(7);
  for (std::size_t n = 0; n < 300; ++n) {
    Baytlar veri(n);
    for (auto& b : veri) b = static_cast<std::uint8_t>(uretec());
    const std::string kodlu = Base64Kodla(veri);
    ASSERT_EQ(kodlu.size(), (n + 2) / 3 * 4);
    auto geri = Base64Coz(kodlu);
    ASSERT_TRUE(geri) << n;
    EXPECT_EQ(*geri, veri);
  }
}

}  // namespace
}  // namespace yorvel::protokol
