// The native service without a display: it is usable, and a text that no box can carry fails
// cleanly before anything is shown.
#include "ui/yerel_arayuz.h"

#include <gtest/gtest.h>

#include <string>

namespace yorvel::ui {
namespace {

TEST(YerelArayuzWindows, KullanilabilirVeNulluMetinHicbirSeyGostermez) {
  auto arayuz = YerelArayuz();
  ASSERT_NE(arayuz, nullptr);
  EXPECT_TRUE(arayuz->Kullanilabilir());
  const std::string nullu("soru\0gizli", 10);
  EXPECT_EQ(arayuz->Onay(Baglam::Arka(), nullu), OnayGosterilemedi);
  auto [kod, hata] = arayuz->KodGoster(Baglam::Arka(), nullu);
  EXPECT_EQ(kod, KodSecimYok);
  EXPECT_EQ(hata.Metin(), "kod penceresi metni çözümlenemedi: metin NUL karakteri içeriyor");
  EXPECT_TRUE(arayuz->Bilgi(nullu));
  EXPECT_FALSE(arayuz->OturumAc(nullu));
}

}  // namespace
}  // namespace yorvel::ui
