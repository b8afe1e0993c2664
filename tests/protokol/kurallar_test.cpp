/*
 * Table checks for text rules used across the protocol. They cover nickname normalization, display
 * and masking of numeric codes, truncation by code points, the simple validity predicates for
 * reasons and fields, and the error texts of the generic length and identifier checks, which name
 * the field.
 */
#include "protokol/kurallar.h"

#include <gtest/gtest.h>

namespace yorvel::protokol {
namespace {

TEST(TakmaAdNormalize, Table) {
  const struct {
    std::string girdi;
    std::string beklenen;  // "!" = the error
  } cases[] = {
      {"  Çağrı Şen \t", "cagrisen"},
      {"ali-veli", "aliveli"},
      {"Âli", "!"},            // Â is not in the table and stays outside a-z
      {"âli1", "ali1"},
      {"ÎSTANBUL", "stanbul"},  // Î lower-cases to î, which is not mapped again
      {"İĞNE ÖZÜ", "igneozu"},
      {"IŞIK", "isik"},
      {"\xe2\x84\xaa" "elvin", "kelvin"},  // the kelvin sign folds to k
      {"abc", "!"},
      {"abcdefghijklmnopqrstu", "!"},
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
      {"", ""},
      {" \u3000\t ", ""},
      {"!!!!", "!"},
      {"Ωmega 2024", "mega2024"},
      {"ab\xff" "cd", "abcd"},
  };
  // TakmaAdNormalize lowercases, folds the mapped Turkish letters to ASCII, and drops spaces,
  // hyphens, unmapped letters and bad bytes. The rest must be 4 to 20 characters. Whitespace-only
  // input gives an empty name and passes, while "!!!!" is refused.
  for (const auto& c : cases) {
    auto r = TakmaAdNormalize(c.girdi);
    if (c.beklenen == "!") {
      ASSERT_FALSE(r) << c.girdi << " -> " << *r;
      EXPECT_EQ(r.hata().Metin(), "protokol: takma ad geçersiz (4–20 harf/rakam)");
    } else {
      ASSERT_TRUE(r) << c.girdi;
      EXPECT_EQ(*r, c.beklenen) << c.girdi;
    }
  }
}

TEST(KodBicimleVeMaskele, Table) {
  const struct {
    std::string kod, bicim, maske;
  } cases[] = {
      {"123456", "123 456", "***456"},
      {"12345", "12345", "***345"},
      {"12a456", "12a456", "***456"},
      {"1234567", "1234567", "***567"},
      {"12", "12", "***"},
      {"", "", "***"},
  };
  // Grouping with a space happens only for six all-digit codes, so "12a456" stays as it is.
  // Masking keeps the last three characters after "***", and shows just "***" when fewer than
  // three exist.
  for (const auto& c : cases) {
    EXPECT_EQ(KodBicimle(c.kod), c.bicim) << c.kod;
    EXPECT_EQ(KodMaskele(c.kod), c.maske) << c.kod;
  }
}

TEST(Kisalt, CountsCodePoints) {
  // Limits count code points, so three two-byte letters fit in 3. A stray byte counts as one
  // character, and it is replaced only when the text is actually cut; "a\xff" within the limit
  // comes back untouched.
  EXPECT_EQ(kisalt("abc", 3), "abc");
  EXPECT_EQ(kisalt("abcd", 3), "abc…");
  EXPECT_EQ(kisalt("çğüş", 3), "çğü…");
  EXPECT_EQ(kisalt("çğü", 3), "çğü");
  EXPECT_EQ(kisalt("a\xff" "bc", 3), "a\xef\xbf\xbd" "b…");
  EXPECT_EQ(kisalt("a\xff", 3), "a\xff");
}

TEST(Predicates, Table) {
  EXPECT_TRUE(PlatformGecerli("android"));
  EXPECT_FALSE(PlatformGecerli("Windows"));
  // An empty digest is valid, and so is 64 hex digits; a non-hex letter or a 65th digit is not.
  EXPECT_TRUE(AnahtarOzetiGecerli(""));
  EXPECT_TRUE(AnahtarOzetiGecerli(std::string(64, 'f')));
  EXPECT_FALSE(AnahtarOzetiGecerli(std::string(64, 'g')));
  EXPECT_FALSE(AnahtarOzetiGecerli(std::string(65, 'a')));
  EXPECT_TRUE(KodGecerli("000000"));
  EXPECT_FALSE(KodGecerli("00000٠"));
  EXPECT_TRUE(TakmaAdGecerli(""));
  EXPECT_TRUE(TakmaAdGecerli("ab12"));
  // An empty nickname passes, while a non-empty one must have 4 to 20 characters.
  EXPECT_FALSE(TakmaAdGecerli("ab1"));
  EXPECT_FALSE(TakmaAdGecerli(std::string(21, 'a')));
  EXPECT_TRUE(KararNedeniGecerli("zaman_asimi"));
  EXPECT_FALSE(KapatNedeniGecerli("zaman_asimi"));
  EXPECT_TRUE(KayitHataNedeniGecerli("zaten_bagli"));
  EXPECT_FALSE(TakmaAdSonucNedeniGecerli("imza"));
}

TEST(MetinVeIdSinir, FieldNameAndLimitInTheText) {
  // With the last flag set a newline is allowed, but DEL still counts as a control character, and
  // a lone lead byte is invalid UTF-8.
  EXPECT_EQ(metinSinir("x", "a\nb", 10, true).Metin(), "");
  EXPECT_EQ(metinSinir("x", "a\x7f", 10, true).Metin(), "x kontrol karakteri içeriyor");
  EXPECT_EQ(metinSinir("x", "\xc3", 10, true).Metin(), "x geçerli UTF-8 değil");
  EXPECT_EQ(metinSinir("x", "çç", 1, false).Metin(), "x çok uzun (>1)");
  EXPECT_EQ(metinSinir("x", "", 0, false).Metin(), "");
  // idSinir accepts ASCII letters, digits, '_' and '-' up to the limit. Six characters exceed 5,
  // and a non-ASCII letter is a character error.
  EXPECT_EQ(idSinir("id", "a_B-9", 5).Metin(), "");
  EXPECT_EQ(idSinir("id", "a_B-9x", 5).Metin(), "id çok uzun");
  EXPECT_EQ(idSinir("id", "ç", 5).Metin(), "id geçersiz karakter");
}

}  // namespace
}  // namespace yorvel::protokol
