#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ortak/gecici_dizin.h"
#include "platform/dosya_degistir.h"

namespace yorvel::platform {
namespace {

namespace fs = std::filesystem;

// The mode is the one asked for whatever the umask, and a link left at the temporary's name is
// replaced, never followed.
TEST(DosyaDegistirLinux, KipVeGeciciBaglantisi) {
  const yorvel::test::GeciciDizin gecici("yorvel-degistir");
  const fs::path dizin = gecici.Yol();
  const std::string kurban = (dizin / "kurban").string();
  std::ofstream(kurban) << "dokunulmaz";
  fs::create_symlink(kurban, dizin / "anahtar.yeni");
  const mode_t eskiMaske = ::umask(0077);
  for (const unsigned kip : {0600u, 0644u, 0755u}) {
    ASSERT_FALSE(DosyaDegistir((dizin / "anahtar").string(), "x", {.kip = kip}));
    struct stat st {};
    ASSERT_EQ(::stat((dizin / "anahtar").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, kip);
  }
  ::umask(eskiMaske);
  std::ifstream f(kurban);
  std::string icerik;
  std::getline(f, icerik);
  EXPECT_EQ(icerik, "dokunulmaz");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dizin / "anahtar")));
}

}  // namespace
}  // namespace yorvel::platform
