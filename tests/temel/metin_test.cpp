/*
 * Table tests for the UTF-8 helpers: validity and code-point counting, repair that replaces
 * invalid bytes, quoting with escapes, and trimming of ASCII and Unicode white space. Each row is
 * one case, and the input is printed quoted on failure so its bytes stay visible.
 */
#include "temel/metin.h"

#include <gtest/gtest.h>

#include <string>

namespace yorvel {
namespace {

using namespace std::string_literals;

TEST(Utf8, GecerlilikVeKodNoktasiSayisi) {
  const struct {
    std::string metin;
    bool gecerli;
    std::size_t kodNoktasi;
  } durumlar[] = {
      {"", true, 0},
      {"abc", true, 3},
      {"çağrı", true, 5},
      {"\xE2\x80\xA6", true, 1},          // …
      {"\xF0\x9F\x98\x80", true, 1},      // U+1F600
      {"\xF4\x8F\xBF\xBF", true, 1},      // U+10FFFF
      {"\x00"s, true, 1},
      {"\xFF", false, 1},
      {"a\x80z", false, 3},
      {"\xC0\xAF", false, 2},             // overlong "/"
      {"\xE0\x80\xAF", false, 3},         // overlong, three bytes
      {"\xED\xA0\x80", false, 3},         // surrogate U+D800
      {"\xF4\x90\x80\x80", false, 4},     // above U+10FFFF
      {"\xF5\x80\x80\x80", false, 4},
      {"\xE2\x82", false, 2},             // cut short
      {"\xE2\x82" "a", false, 3},
  };
  // For invalid input each byte that starts no valid sequence counts as one. So a sequence cut
  // short after two bytes counts 2, and 3 with a letter after it.
  for (const auto& d : durumlar) {
    EXPECT_EQ(Utf8Gecerli(d.metin), d.gecerli) << Tirnakla(d.metin);
    EXPECT_EQ(KodNoktasiSayisi(d.metin), d.kodNoktasi) << Tirnakla(d.metin);
  }
}

TEST(Utf8, OnarHerGecersizBaytiDegistirir) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string girdi, beklenen;
  } durumlar[] = {
      {"çay", "çay"},
      {"a\xFFz", "a" + fffd + "z"},
      {"\xE2\x82", fffd + fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},
      {"\xC0\xAF" "b", fffd + fffd + "b"},
      {fffd, fffd},  // an encoded U+FFFD is valid and stays one character
  };
  for (const auto& d : durumlar) {
    const std::string sonuc = Utf8Onar(d.girdi);
    EXPECT_EQ(sonuc, d.beklenen) << Tirnakla(d.girdi);
    EXPECT_TRUE(Utf8Gecerli(sonuc));
    // Each invalid byte must become exactly one replacement character, so the count is the same
    // before and after repair; the three surrogate bytes give three replacements.
    EXPECT_EQ(KodNoktasiSayisi(sonuc), KodNoktasiSayisi(d.girdi));
  }
}

TEST(Tirnakla, KacisBicimleri) {
  const struct {
    std::string girdi, beklenen;
  } durumlar[] = {
      {"", R"("")"},
      {"düz metin", R"("düz metin")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"\x00\x01\x1b\x7f"s, R"("\x00\x01\x1b\x7f")"},
      {"\xFF" "a\xC3", R"("\xffa\xc3")"},                 // invalid bytes one by one
      {"\xC2\x85\xC2\xA0\xC2\xAD", R"("\u0085\u00a0\u00ad")"},
      {"\xE2\x80\x8B\xE2\x80\xA8", R"("\u200b\u2028")"},   // zero-width space, line separator
      {"\xEF\xBB\xBF", R"("\ufeff")"},
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},            // language tag (format character)
      {"\xF0\x9F\x98\x80 \xE2\x80\xA6 \xEF\xBF\xBD", "\"\xF0\x9F\x98\x80 \xE2\x80\xA6 \xEF\xBF\xBD\""},
      {"'", R"("'")"},
  };
  for (const auto& d : durumlar) EXPECT_EQ(Tirnakla(d.girdi), d.beklenen);
}

TEST(Kirp, AsciiVeUnicodeBosluklar) {
  const struct {
    std::string girdi, beklenen;
  } durumlar[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  a b  ", "a b"},
      {"\xC2\xA0" "anahtar" "\xE3\x80\x80", "anahtar"},          // U+00A0, U+3000
      {"\xE2\x80\x80\xE2\x80\x8A" "x" "\xC2\x85", "x"},          // U+2000, U+200A, U+0085
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},                  // U+200B is not white space
      {"x \xA0", "x \xA0"},                                      // a stray byte is not white space
      {" \xFF ", "\xFF"},
      {"\xC2", "\xC2"},
  };
  // Kirp returns a view, so it is copied before comparing. A stray or incomplete byte at either
  // end is kept, and only the inner space of "a b" survives.
  for (const auto& d : durumlar) EXPECT_EQ(std::string(Kirp(d.girdi)), d.beklenen) << Tirnakla(d.girdi);
}

}  // namespace
}  // namespace yorvel
