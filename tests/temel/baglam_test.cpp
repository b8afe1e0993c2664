#include "temel/baglam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ortak/sahte_saat.h"

namespace yorvel {
namespace {

using namespace std::chrono_literals;

TEST(Baglam, IptalAltAgacaIner) {
  auto kok = Baglam::Arka();
  auto [baglanti, baglantiIptal] = Baglam::Iptalli(kok);
  auto [istek, istekIptal] = Baglam::Iptalli(baglanti);
  auto [komut, komutIptal] = Baglam::Sureli(istek, 1h);
  auto [kardes, kardesIptal] = Baglam::Iptalli(kok);

  baglantiIptal();
  EXPECT_TRUE(baglanti->Bitti());
  EXPECT_TRUE(istek->Bitti());
  EXPECT_TRUE(komut->Bitti());
  EXPECT_TRUE(komut->Neden().Ayni(ErrIptal()));
  EXPECT_FALSE(kardes->Bitti());
  EXPECT_FALSE(kok->Bitti());
  baglantiIptal();  // harmless twice
  kardesIptal();
}

TEST(Baglam, SonTarihteBiterVeNedeniSureDoldu) {
  auto [b, iptal] = Baglam::Sureli(Baglam::Arka(), 30ms);
  EXPECT_FALSE(b->Bitti());
  ASSERT_TRUE(b->Bekle(10s));
  EXPECT_TRUE(b->Neden().Ayni(ErrSureDoldu()));
  iptal();  // a later cancel does not change the reason
  EXPECT_TRUE(b->Neden().Ayni(ErrSureDoldu()));
}

TEST(Baglam, CocukUstunSonTarihiniDevralir) {
  auto [ust, ustIptal] = Baglam::Sureli(Baglam::Arka(), 20ms);
  auto [cocuk, cocukIptal] = Baglam::Sureli(ust, 1h);
  EXPECT_EQ(cocuk->SonTarih(), ust->SonTarih());
  ASSERT_TRUE(cocuk->Bekle(10s));
  EXPECT_TRUE(cocuk->Neden().Ayni(ErrSureDoldu()));
}

TEST(Baglam, BitmisUsttenDoganHemenBiter) {
  auto [ust, ustIptal] = Baglam::Iptalli(Baglam::Arka());
  ustIptal();
  auto [cocuk, cocukIptal] = Baglam::Iptalli(ust);
  EXPECT_TRUE(cocuk->Bitti());
  EXPECT_TRUE(cocuk->Neden().Ayni(ErrIptal()));
  auto [gecmis, gecmisIptal] = Baglam::Sureli(Baglam::Arka(), -1s);
  EXPECT_TRUE(gecmis->Neden().Ayni(ErrSureDoldu()));
}

TEST(Baglam, BitinceCagirBirKezVeAbonelikBirakilincaHic) {
  auto [b, iptal] = Baglam::Iptalli(Baglam::Arka());
  std::atomic<int> cagri{0}, birakilan{0};
  auto abone = b->BitinceCagir([&] { ++cagri; });
  {
    auto gecici = b->BitinceCagir([&] { ++birakilan; });
  }
  std::thread t1(iptal), t2(iptal);
  t1.join();
  t2.join();
  EXPECT_EQ(cagri, 1);
  EXPECT_EQ(birakilan, 0);
  int sonra = 0;
  auto gec = b->BitinceCagir([&] { ++sonra; });  // already ended: called at once
  EXPECT_EQ(sonra, 1);
}

TEST(Sinyal, HerhangiBiriniBekle) {
  auto a = Sinyal::Yeni(), b = Sinyal::Yeni();
  EXPECT_FALSE(HerhangiBiriniBekle({a, b}, 10ms));
  std::thread t([&] { b->Ver(); });
  EXPECT_TRUE(HerhangiBiriniBekle({a, b}, 10s));
  t.join();
  EXPECT_FALSE(b->Ver());  // only the first raise counts
}

// A tree rooted on a clock of its own reads its deadlines there: nothing ends before the clock
// reaches the deadline, the earliest deadline up the tree wins, and a wait on the tree ends by the
// clock or by the context, whichever comes first.
TEST(Baglam, AgacKokununSaatiyleYasar) {
  auto saat = std::make_shared<test::SahteSaat>();
  auto kok = Baglam::Arka(saat);
  auto [ust, ustIptal] = Baglam::Sureli(kok, 5s);
  auto [cocuk, cocukIptal] = Baglam::Sureli(ust, 1h);
  auto [kisa, kisaIptal] = Baglam::Sureli(ust, 2s);
  EXPECT_EQ(cocuk->Saati(), saat);
  EXPECT_EQ(cocuk->SonTarih(), ust->SonTarih());
  EXPECT_EQ(saat->Sureler(), (std::vector<Saat::Sure>{5s, 5s, 2s}));

  saat->Ilerlet(1999ms);
  EXPECT_FALSE(kisa->Bitti());
  EXPECT_EQ(*ust->Kalan(), 3001ms);
  saat->Ilerlet(1ms);
  EXPECT_TRUE(kisa->Neden().Ayni(ErrSureDoldu()));
  EXPECT_FALSE(ust->Bitti());
  saat->Ilerlet(3s);
  EXPECT_TRUE(ust->Neden().Ayni(ErrSureDoldu()));
  EXPECT_TRUE(cocuk->Neden().Ayni(ErrSureDoldu()));
  EXPECT_EQ(*cocuk->Kalan(), 0s);

  // Waits: the clock ends one, a cancel the other; an ended context does not wait at all.
  BaglamPtr b;
  IptalFn iptal;
  std::tie(b, iptal) = Baglam::Iptalli(kok);
  std::atomic<int> bitti{-1};
  std::thread saatle([&] { bitti = b->Bekle(10s) ? 1 : 0; });
  ASSERT_TRUE(saat->BeklemeyiBekle(1));
  saat->Ilerlet(9s);
  EXPECT_EQ(bitti, -1);
  saat->Ilerlet(1s);
  saatle.join();
  EXPECT_EQ(bitti, 0);
  std::thread iptalle([&] { bitti = b->Bekle(10s) ? 1 : 0; });
  ASSERT_TRUE(saat->BeklemeyiBekle(2));
  iptal();
  iptalle.join();
  EXPECT_EQ(bitti, 1);
  EXPECT_TRUE(b->Bekle(0s));
  EXPECT_TRUE(ust->Bekle(1h));
}

}  // namespace
}  // namespace yorvel
