/*
 * Pins the number and string forms of the JSON writers. KesirliYaz must produce the shortest text
 * that reads back as the same double, and must report failure for a non-finite value. MetinYaz
 * must escape exactly the control bytes, the quote, the backslash, and <, > and &.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "protokol/json_yaz.h"

namespace yorvel::protokol::json {
namespace {

TEST(KesirliYaz, ShortestRoundTripForm) {
  const struct {
    double d;
    const char* beklenen;
  } cases[] = {
      {30, "30"},           {-2.5, "-2.5"},       {0, "0"},
      {0.1, "0.1"},         {1e20, "100000000000000000000"},
      {1e21, "1e+21"},      {123456789e20, "1.23456789e+28"},
      {0.000001, "0.000001"}, {1e-7, "1e-7"},  {-1.5e-10, "-1.5e-10"},
      {5e-324, "5e-324"},   {1.7976931348623157e308, "1.7976931348623157e+308"},
      {9007199254740993.0, "9007199254740992"}, {1.0 / 3, "0.3333333333333333"},
  };
  for (const auto& c : cases) {
    std::string s;
    // KesirliYaz returns false on success. Plain notation holds up to 1e20 and down to 0.000001,
    // while 1e21 and 1e-7 switch to an exponent with no leading zeros.
    EXPECT_FALSE(KesirliYaz(s, c.d));
    EXPECT_EQ(s, c.beklenen);
  }
  std::string s;
  EXPECT_TRUE(KesirliYaz(s, -std::numeric_limits<double>::infinity()));
}

TEST(MetinYaz, LongRunsAndEveryAsciiByte) {
  // Exercise the 16-byte scanning with the special byte at every position of a block.
  for (std::size_t konum = 0; konum < 40; ++konum) {
    std::string girdi(40, 'x');
    girdi[konum] = '<';
    std::string s;
    MetinYaz(s, girdi);
    // 40 bytes span two full 16-byte blocks and an 8-byte tail, so '<' is tried at every block
    // offset and in the tail.
    EXPECT_EQ(s, "\"" + std::string(konum, 'x') + "\\u003c" + std::string(39 - konum, 'x') + "\"");
  }
  for (int b = 0; b < 0x80; ++b) {
    std::string s;
    MetinYaz(s, std::string(1, static_cast<char>(b)));
    const bool kacis = b < 0x20 || b == '"' || b == '\\' || b == '<' || b == '>' || b == '&';
    // An unescaped byte comes out as quote, byte, quote, three characters in all; any escape makes
    // the output longer.
    EXPECT_EQ(s.size() != 3, kacis) << b;
  }
}

}  // namespace
}  // namespace yorvel::protokol::json
