// The iphlpapi reader of this machine: every adapter is listed, with its description in lower case.
#include <gtest/gtest.h>

#include "komut/vpn_durumu/vpn.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

TEST(WindowsVpn, BagdastiricilarOkunur) {
  const auto liste = YerelVpnOkuyucu()->Bagdastiricilar();
  ASSERT_TRUE(liste.Tamam()) << liste.hata().Metin();
  ASSERT_FALSE(liste->empty());
  for (const auto& b : *liste) {
    SCOPED_TRACE(b.aciklama);
    EXPECT_EQ(b.aciklama.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    EXPECT_NE(b.tip, 0u);
  }
  auto y = YeniYurutucu(false);
  const auto sonuclar = y->Yurut(Baglam::Arka(), test::KomutYap("vpn_durumu"));
  ASSERT_EQ(sonuclar.size(), 1u);
  EXPECT_TRUE(sonuclar[0].Ok);
  EXPECT_NE(sonuclar[0].Alanlar.at("vpn"), protokol::Deger("bilinmiyor")) << sonuclar[0].Ozet;
}

}  // namespace
}  // namespace yorvel::komut
