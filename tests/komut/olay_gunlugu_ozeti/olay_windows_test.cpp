// The wevtapi reader of this machine. Wine has the five functions but only a stub of EvtQuery:
// there every query fails to open, which is the command's "bilinmiyor" reading.
#include <windows.h>

#include <gtest/gtest.h>

#include "komut/olay_gunlugu_ozeti/olay.h"
#include "ortak/ortam.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

TEST(WindowsOlay, SistemKanaliOkunur) {
  auto y = YeniYurutucu(false);
  const auto sonuclar = y->Yurut(Baglam::Arka(), test::KomutYap("olay_gunlugu_ozeti"));
  ASSERT_EQ(sonuclar.size(), 1u);
  const auto& s = sonuclar[0];
  EXPECT_TRUE(s.Ok);
  ASSERT_EQ(s.Alanlar.size(), 6u);
  EXPECT_EQ(s.Alanlar.at("pencere_saat"), protokol::Deger(72));
  if (yorvel::test::WineAltinda()) {
    EXPECT_EQ(s.Alanlar.at("durum"), protokol::Deger("bilinmiyor"));
    EXPECT_EQ(s.Alanlar.at("mavi_ekran_sayi"), protokol::Deger(-1));
    EXPECT_EQ(s.Ozet,
              "Son 72 saat — mavi ekran: bilinmiyor · beklenmedik kapanma: bilinmiyor · planlı kapanma: "
              "bilinmiyor · kritik/hata olayı: bilinmiyor · son olay: yok · okuma: bilinmiyor");
  } else {
    EXPECT_NE(s.Alanlar.at("durum"), protokol::Deger("bilinmiyor")) << s.Ozet;
  }
}

}  // namespace
}  // namespace yorvel::komut
