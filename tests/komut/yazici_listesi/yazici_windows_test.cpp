// The winspool reader of this machine. Wine's test prefix has no printer and no default one.
#include <windows.h>

#include <gtest/gtest.h>

#include "komut/yazici_listesi/yazici.h"
#include "ortak/ortam.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

TEST(WindowsYazici, YazicilarOkunur) {
  const auto okuma = YerelYaziciOkuyucu()->Oku();
  ASSERT_TRUE(okuma.adlar.Tamam()) << okuma.adlar.hata().Metin();
  ASSERT_TRUE(okuma.varsayilan.Tamam()) << okuma.varsayilan.hata().Metin();
  auto y = YeniYurutucu(false);
  const auto sonuclar = y->Yurut(Baglam::Arka(), test::KomutYap("yazici_listesi"));
  ASSERT_EQ(sonuclar.size(), 1u);
  EXPECT_TRUE(sonuclar[0].Ok);
  if (yorvel::test::WineAltinda()) {
    EXPECT_TRUE(okuma.adlar->empty());
    EXPECT_EQ(sonuclar[0].Alanlar.at("yazici_sayisi"), protokol::Deger(0));
    EXPECT_EQ(sonuclar[0].Ozet, "Kurulu yazıcı bulunamadı");
  }
}

}  // namespace
}  // namespace yorvel::komut
