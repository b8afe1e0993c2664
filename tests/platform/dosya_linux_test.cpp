#include "platform/dosya_linux.h"

#include <gtest/gtest.h>

#include <string>

namespace yorvel::platform {
namespace {

TEST(DosyaOku, ButunDosyaVeHatalar) {
  // Larger than one read.
  const auto komut = DosyaOku("/proc/self/cmdline");
  ASSERT_TRUE(komut) << komut.hata().Metin();
  EXPECT_NE(komut->find("platform_test"), std::string::npos);
  const auto yok = DosyaOku("/yorvel-olmayan/dosya");
  ASSERT_FALSE(yok);
  EXPECT_NE(yok.hata().Metin().find("/yorvel-olmayan/dosya"), std::string::npos);
  EXPECT_FALSE(DosyaOku("/proc"));  // a folder
}

}  // namespace
}  // namespace yorvel::platform
