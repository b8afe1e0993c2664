#include <gtest/gtest.h>

#include "komut/ag_surucu_esle/surucu.h"
#include "komut/defter.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

TEST(YerelSurucu, LinuxtaDesteklenmiyor) {
  EXPECT_EQ(YerelSurucuServisi(), nullptr);
  auto y = YeniYurutucu(false);
  auto s = y->Yurut(Baglam::Arka(), test::KomutYap("ag_surucu_esle", {{"harf", "Z"}, {"yol", "\\\\a\\b"}}));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_FALSE(s[0].Ok);
  EXPECT_EQ(s[0].Hata, "desteklenmiyor");
}

}  // namespace
}  // namespace yorvel::komut
