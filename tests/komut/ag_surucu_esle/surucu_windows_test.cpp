// The real mapping service: nothing is connected to a free letter, and Wine's mpr answers the
// mapping with 1222 (no network), which the command reports by its number.
#include <gtest/gtest.h>

#include "komut/ag_surucu_esle/surucu.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

TEST(YerelSurucu, WineAgYokCevabi) {
  auto servis = YerelSurucuServisi();
  ASSERT_NE(servis, nullptr);
  EXPECT_FALSE(servis->MevcutBaglanti("Q:").has_value());
  auto s = agSurucuEsle(servis, Baglam::Arka(),
                        test::KomutYap("ag_surucu_esle", {{"harf", "Q"}, {"yol", "\\\\sunucu\\pay"}, {"kalici", false}}));
  EXPECT_FALSE(s.Ok);
  EXPECT_EQ(s.Hata, "hata_1222");
  EXPECT_EQ(s.Alanlar.at("hata_kodu"), protokol::Deger(1222));
  EXPECT_EQ(s.Ozet, "Q: eşlenemedi (Windows hata 1222)");
}

}  // namespace
}  // namespace yorvel::komut
