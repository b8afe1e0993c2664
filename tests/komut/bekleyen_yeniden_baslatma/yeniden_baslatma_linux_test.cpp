// The Linux reader on a fixture root with and without /run/reboot-required.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "komut/bekleyen_yeniden_baslatma/yeniden_baslatma_linux.h"
#include "ortak/gecici_dizin.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

namespace fs = std::filesystem;

TEST(LinuxYenidenBaslatma, IsaretDosyasi) {
  const yorvel::test::GeciciDizin dizin("yorvel-yb");
  const fs::path kok = dizin.Yol();
  fs::create_directories(kok / "run");
  auto o = LinuxYenidenBaslatmaOkuyucu(kok.string());
  const auto komut = test::KomutYap("bekleyen_yeniden_baslatma");

  EXPECT_EQ(bekleyenYenidenBaslatma(*o, komut).Ozet, "Bekleyen yeniden başlatma: yok · hızlı başlatma: kapalı");

  std::ofstream(kok / "run/reboot-required") << "*** System restart required ***\n";
  const auto s = bekleyenYenidenBaslatma(*o, komut);
  EXPECT_EQ(s.Alanlar, (protokol::Harita{{"neden", "guncelleme"}, {"hizli_baslatma", false}}));

  // A mark that cannot be looked at (a loop of links) leaves the answer open.
  fs::remove(kok / "run/reboot-required");
  fs::create_symlink("reboot-required", kok / "run/reboot-required");
  EXPECT_EQ(bekleyenYenidenBaslatma(*o, komut).Alanlar.at("neden"), "bilinmiyor");

  // No /run at all: nothing pending.
  fs::remove_all(kok / "run");
  EXPECT_EQ(bekleyenYenidenBaslatma(*o, komut).Alanlar.at("neden"), "yok");
}

}  // namespace
}  // namespace yorvel::komut
