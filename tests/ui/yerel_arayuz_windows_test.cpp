// Until Windows has its own message boxes the native service is the unusable one: it says so, and
// every dialog fails cleanly instead of pretending that the user saw it.
#include "ui/yerel_arayuz.h"

#include <gtest/gtest.h>

namespace yorvel::ui {
namespace {

TEST(YerelArayuzWindows, KullanilamazVeHerPencereTemizceBasarisiz) {
  auto arayuz = YerelArayuz();
  ASSERT_NE(arayuz, nullptr);
  EXPECT_FALSE(arayuz->Kullanilabilir());
  EXPECT_EQ(arayuz->Onay(Baglam::Arka(), "soru"), OnayGosterilemedi);
  auto [kod, hata] = arayuz->KodGoster(Baglam::Arka(), "123 456");
  EXPECT_EQ(kod, KodSecimYok);
  EXPECT_TRUE(hata);
  EXPECT_TRUE(arayuz->Bilgi("bilgi"));
  EXPECT_FALSE(arayuz->OturumAc(""));
}

}  // namespace
}  // namespace yorvel::ui
