// The Linux walk on a folder tree that the test makes under a LOCALAPPDATA of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "komut/outlook_adres_defteri/outlook.h"
#include "ortak/gecici_dizin.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

namespace fs = std::filesystem;

// LOCALAPPDATA set to a temporary folder for the test's life, restored afterwards.
struct YerelVeri {
  yorvel::test::GeciciDizin dizin{"yorvel-oab"};
  fs::path kok = dizin.Yol();
  std::optional<std::string> eski;
  YerelVeri() {
    if (const char* e = std::getenv("LOCALAPPDATA")) eski = e;
    setenv("LOCALAPPDATA", kok.c_str(), 1);
  }
  ~YerelVeri() {
    if (eski) {
      setenv("LOCALAPPDATA", eski->c_str(), 1);
    } else {
      unsetenv("LOCALAPPDATA");
    }
  }
  // A file modified `saat` hours ago.
  void dosya(const fs::path& yol, int saat) {
    fs::create_directories((kok / yol).parent_path());
    std::ofstream(kok / yol) << "oab";
    const timespec t[2] = {{time(nullptr) - saat * 3600L, 0}, {time(nullptr) - saat * 3600L, 0}};
    utimensat(AT_FDCWD, (kok / yol).c_str(), t, AT_SYMLINK_NOFOLLOW);
  }
};

TEST(LinuxOutlook, AgacGeziliBaglantiIzlenmez) {
  YerelVeri v;
  auto o = YerelOutlookOkuyucu();
  const auto komut = test::KomutYap("outlook_adres_defteri");
  EXPECT_EQ(outlookAdresDefteri(*o, *GercekSaat(), komut).Alanlar, (protokol::Harita{{"oab_var", false}}));

  // A link to a folder outside the tree, whose address book is newer, is not followed.
  v.dosya("dis/yeni.oab", 1);
  fs::create_directories(v.kok / "Microsoft/Outlook");
  fs::create_directory_symlink(v.kok / "dis", v.kok / "Microsoft/Outlook/baglanti");
  EXPECT_EQ(outlookAdresDefteri(*o, *GercekSaat(), komut).Alanlar, (protokol::Harita{{"oab_var", false}}));

  fs::create_directories(v.kok / "Microsoft/Outlook/Offline Address Books");
  EXPECT_EQ(outlookAdresDefteri(*o, *GercekSaat(), komut).Ozet, "Çevrimdışı adres defteri dizini bulundu");

  v.dosya("Microsoft/Outlook/Offline Address Books/3c1e/UDETAILS.OAB", 4 * 24 - 1);
  v.dosya("Microsoft/Outlook/Offline Address Books/3c1e/ubrowse.oab", 10 * 24);
  const auto s = outlookAdresDefteri(*o, *GercekSaat(), komut);
  EXPECT_EQ(s.Alanlar, (protokol::Harita{{"oab_var", true}, {"son_guncelleme_gun", 3}}));
  EXPECT_EQ(s.Ozet, "Çevrimdışı adres defteri bulundu");
}

TEST(LinuxOutlook, DegiskenYoksaDesteklenmiyor) {
  YerelVeri v;
  unsetenv("LOCALAPPDATA");
  EXPECT_EQ(outlookAdresDefteri(*YerelOutlookOkuyucu(), *GercekSaat(), test::KomutYap("outlook_adres_defteri")).Hata,
            "desteklenmiyor");
  setenv("LOCALAPPDATA", "", 1);
  EXPECT_EQ(outlookAdresDefteri(*YerelOutlookOkuyucu(), *GercekSaat(), test::KomutYap("outlook_adres_defteri")).Hata,
            "desteklenmiyor");
}

}  // namespace
}  // namespace yorvel::komut
