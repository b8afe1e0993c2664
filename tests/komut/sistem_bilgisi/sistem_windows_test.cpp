// The readers of this machine give real readings.
#include <gtest/gtest.h>

#include "komut/sistem_bilgisi/sistem.h"

namespace yorvel::komut {
namespace {

// Checks the real Windows reader: a version text of the form 'Windows ... (build ...)', a
// non-empty host name, and a user name containing a backslash. Uptime must be above zero and the
// disk percentage between 0 and 100, and a failed reading prints its error text.
TEST(YerelSistem, OkumalarGercek) {
  auto o = YerelSistemOkuyucu();
  EXPECT_EQ(o->Isletim(), "windows");
  const auto surum = o->Surum();
  ASSERT_TRUE(surum.Tamam()) << surum.hata().Metin();
  EXPECT_EQ(surum->rfind("Windows ", 0), 0u) << *surum;
  EXPECT_NE(surum->find(" (build "), std::string::npos) << *surum;
  const auto host = o->HostAdi();
  ASSERT_TRUE(host.Tamam()) << host.hata().Metin();
  EXPECT_FALSE(host->empty());
  const auto kullanici = o->Kullanici();
  ASSERT_TRUE(kullanici.Tamam()) << kullanici.hata().Metin();
  EXPECT_NE(kullanici->find('\\'), std::string::npos) << *kullanici;
  const auto acik = o->AcikKalma();
  ASSERT_TRUE(acik.Tamam()) << acik.hata().Metin();
  EXPECT_GT(acik->count(), 0);
  const auto yuzde = diskYuzde(o->SistemDiski());
  ASSERT_TRUE(yuzde.has_value());
  EXPECT_GE(*yuzde, 0);
  EXPECT_LE(*yuzde, 100);
}

}  // namespace
}  // namespace yorvel::komut
