#include "relay/hesap/giris_siniri.h"

#include <gtest/gtest.h>

#include "ortak/sahte_saat.h"

namespace yorvel::relay::hesap {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

class GirisSiniriTest : public ::testing::Test {
 protected:
  std::shared_ptr<test::SahteSaat> saat = std::make_shared<test::SahteSaat>();
};

TEST_F(GirisSiniriTest, BesHatadanSonraBuyuyenKilit) {
  GirisSiniri s(saat);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(s.Bekleme("ayse", "10.0.0.1"));
    s.Basarisiz("ayse", "10.0.0.1");
  }
  EXPECT_FALSE(s.Bekleme("ayse", "10.0.0.1"));
  // 30 s, then doubling with each failure after the lock ends, up to 30 minutes.
  const Saat::Sure beklenen[] = {seconds(30), seconds(60), seconds(120), seconds(240), seconds(480),
                                 seconds(960), minutes(30), minutes(30)};
  for (auto kilit : beklenen) {
    s.Basarisiz("ayse", "10.0.0.1");
    ASSERT_TRUE(s.Bekleme("ayse", "10.0.0.1"));
    EXPECT_EQ(*s.Bekleme("ayse", "10.0.0.1"), kilit);
    // Locked for another address too (the account), and for another account from this address.
    EXPECT_TRUE(s.Bekleme("ayse", "10.0.0.2"));
    EXPECT_TRUE(s.Bekleme("mehmet", "10.0.0.1"));
    EXPECT_FALSE(s.Bekleme("mehmet", "10.0.0.2"));
    saat->Ilerlet(kilit - seconds(1));
    EXPECT_TRUE(s.Bekleme("ayse", "10.0.0.1"));
    saat->Ilerlet(seconds(1));
    EXPECT_FALSE(s.Bekleme("ayse", "10.0.0.1"));
  }
}

TEST_F(GirisSiniriTest, BasariHesabiTemizlerAdresiTemizlemez) {
  GirisSiniri s(saat);
  for (int i = 0; i < 5; ++i) s.Basarisiz("ayse", "10.0.0.1");
  saat->Ilerlet(seconds(30));
  s.Basarili("ayse");
  s.Basarisiz("ayse", "10.0.0.2");
  EXPECT_FALSE(s.Bekleme("ayse", "10.0.0.2"));  // the account starts again from one failure
  s.Basarisiz("mehmet", "10.0.0.1");
  EXPECT_TRUE(s.Bekleme("mehmet", "10.0.0.1"));  // the address had five already
}

TEST_F(GirisSiniriTest, EskiHatalarUnutulur) {
  GirisSiniri s(saat);
  for (int i = 0; i < 4; ++i) s.Basarisiz("ayse", "10.0.0.1");
  saat->Ilerlet(std::chrono::hours(25));
  s.Basarisiz("ayse", "10.0.0.1");
  EXPECT_FALSE(s.Bekleme("ayse", "10.0.0.1"));
}

TEST_F(GirisSiniriTest, BellekSinirli) {
  GirisSiniriAyarlari a;
  a.enCokKayit = 100;
  GirisSiniri s(saat, a);
  for (int i = 0; i < 5; ++i) s.Basarisiz("ayse", "10.0.0.1");
  for (int i = 0; i < 10000; ++i) {
    s.Basarisiz("sahte" + std::to_string(i), "192.0.2." + std::to_string(i));
    // The locked address stays while it is still being tried.
    if (i % 50 == 0) s.Basarisiz("ayse", "10.0.0.1");
  }
  EXPECT_EQ(s.HesapSayisi(), 100u);
  EXPECT_EQ(s.AdresSayisi(), 100u);
  EXPECT_TRUE(s.Bekleme("ayse", "10.0.0.1"));
}

}  // namespace
}  // namespace yorvel::relay::hesap
