// The readers of this machine give real readings.
#include <sys/utsname.h>

#include <gtest/gtest.h>

#include "komut/sistem_bilgisi/sistem.h"

namespace yorvel::komut {
namespace {

// Checks the real Linux reader loosely. The version text must contain 'Linux ' plus the kernel
// release from uname. The user name must be non-empty, uptime must be above zero, and the system
// disk percentage must be within 0 to 100.
TEST(YerelSistem, OkumalarGercek) {
  auto o = YerelSistemOkuyucu();
  EXPECT_EQ(o->Isletim(), "linux");
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  const auto surum = o->Surum();
  ASSERT_TRUE(surum.Tamam());
  EXPECT_NE(surum->find(std::string("Linux ") + u.release), std::string::npos) << *surum;
  EXPECT_TRUE(o->HostAdi().Tamam());
  const auto kullanici = o->Kullanici();
  ASSERT_TRUE(kullanici.Tamam());
  EXPECT_FALSE(kullanici->empty());
  const auto acik = o->AcikKalma();
  ASSERT_TRUE(acik.Tamam());
  EXPECT_GT(acik->count(), 0);
  const auto yuzde = diskYuzde(o->SistemDiski());
  ASSERT_TRUE(yuzde.has_value());
  EXPECT_GE(*yuzde, 0);
  EXPECT_LE(*yuzde, 100);
}

}  // namespace
}  // namespace yorvel::komut
