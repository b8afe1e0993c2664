// The single-instance lock and wake-up of this platform, in one process: a second lock attempt sees
// the holder, and wake-ups reach its listener.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ajan/tek_ornek.h"
#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"
#include "ortak/ortam.h"

namespace yorvel::ajan {
namespace {

TEST(TekOrnekKilidi, SahibiVarkenAlinamaz_UyandirmalarDinleyiciyeUlasir) {
  yorvel::test::GeciciDizin d;
  // The lock of the Linux build lives in $XDG_RUNTIME_DIR; keep it away from a real agent's.
  yorvel::test::OrtamAyarla("XDG_RUNTIME_DIR", d.Yol());
  TekOrnekKilidi ilk = tekOrnekKilitle();
  ASSERT_TAMAM(ilk.hata);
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
  // The release joins the listener, so the count read after it is final: no wake-up beyond the two.
  iptal();
  ilk.birak();
  EXPECT_EQ(uyandi.load(), 2);
  EXPECT_TRUE(tekOrnekUyandir());  // no one listens any more

  TekOrnekKilidi ucuncu = tekOrnekKilitle();
  ASSERT_TRUE(ucuncu.birak) << ucuncu.hata.Metin();
  ucuncu.birak();
}

}  // namespace
}  // namespace yorvel::ajan
