// The single-instance lock and wake-up of this platform, in one process: a second lock attempt sees
// the holder, and wake-ups reach its listener.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "ajan/tek_ornek.h"
#include "gecici_dizin.h"

namespace yorvel::ajan {
namespace {

// The lock of the Linux build lives in $XDG_RUNTIME_DIR; keep it away from a real agent's.
void calismaDiziniAyarla(const std::string& yol) {
#ifdef _WIN32
  (void)yol;
#else
  ::setenv("XDG_RUNTIME_DIR", yol.c_str(), 1);
#endif
}

TEST(TekOrnekKilidi, SahibiVarkenAlinamaz_UyandirmalarDinleyiciyeUlasir) {
  test::GeciciDizin d;
  calismaDiziniAyarla(d.Yol());
  TekOrnekKilidi ilk = tekOrnekKilitle();
  ASSERT_FALSE(ilk.hata) << ilk.hata.Metin();
  ASSERT_TRUE(ilk.birak);
  EXPECT_FALSE(ilk.baskaOrnekVar);

  TekOrnekKilidi ikinci = tekOrnekKilitle();
  EXPECT_FALSE(ikinci.hata);
  EXPECT_TRUE(ikinci.baskaOrnekVar);
  EXPECT_FALSE(ikinci.birak);

  // Three signals before the listener looks make one wake-up.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(tekOrnekUyandir());
  std::atomic<int> uyandi{0};
  auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
  tekOrnekDinle(baglam, [&] { ++uyandi; });
  auto bekle = [&](int n) {
    for (int i = 0; i < 200 && uyandi.load() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return uyandi.load() >= n;
  };
  ASSERT_TRUE(bekle(1));
  EXPECT_FALSE(tekOrnekUyandir());
  ASSERT_TRUE(bekle(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(uyandi.load(), 2);

  iptal();
  ilk.birak();
  EXPECT_TRUE(tekOrnekUyandir());  // no one listens any more

  TekOrnekKilidi ucuncu = tekOrnekKilitle();
  ASSERT_TRUE(ucuncu.birak) << ucuncu.hata.Metin();
  ucuncu.birak();
}

}  // namespace
}  // namespace yorvel::ajan
