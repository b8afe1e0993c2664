// The desktop entries and package database of a fixture folder.
#include "komut/kurulu_programlar/kurulu_linux.h"

#include <gtest/gtest.h>

#include <map>

#include "ortak/gecici_dizin.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

using yorvel::test::GeciciDizin;
using test::KomutYap;

// Builds a minimal visible application entry. ek is appended after the Name line.
std::string uygulama(const std::string& ad, const std::string& ek = "") {
  return "[Desktop Entry]\nType=Application\nName=" + ad + "\n" + ek;
}

TEST(KuruluProgramlarLinux, MasaustuGirdileriVePaketSurumleri) {
  GeciciDizin g;
  const std::string sis = g.Yol() + "/usr/share/applications/";
  // A user entry with the same file name and Hidden=true removes the system gimp.desktop, so GIMP
  // is not listed.
  g.Yaz("ev/.local/share/applications/gimp.desktop", "[Desktop Entry]\nHidden=true\n");  // deletes the system one
  g.Yaz("ev/.local/share/applications/kendi.desktop", uygulama("Kendi Betiğim"));
  g.Yaz("usr/share/applications/gimp.desktop", uygulama("GIMP"));
  // The summary shows the plain Name, not the Name[tr] variant.
  g.Yaz("usr/share/applications/org.gnome.gedit.desktop", uygulama("Text Editor", "Name[tr]=Metin\n"));
  // An entry in a subfolder of applications/ is still found.
  g.Yaz("usr/share/applications/kde/okular.desktop", uygulama("Okular"));
  // NoDisplay=true and Type=Link entries are left out.
  g.Yaz("usr/share/applications/ayar.desktop", uygulama("Ayar", "NoDisplay=true\n"));
  g.Yaz("usr/share/applications/baglanti.desktop", "[Desktop Entry]\nType=Link\nName=Web\n");
  // The same Name is listed once, so the count stays 3.
  g.Yaz("usr/share/applications/ikinci-gedit.desktop", uygulama("Text Editor"));  // same name
  // Package lists map desktop paths to packages. For okular:amd64.list, the status stanza with
  // Architecture amd64 supplies the version. The .md5sums file is not a list. gimp has a list but
  // no status stanza.
  g.Yaz("var/lib/dpkg/info/gedit.list", "/.\n/usr\n" + sis + "org.gnome.gedit.desktop\n" + sis + "ikinci-gedit.desktop\n");
  g.Yaz("var/lib/dpkg/info/okular:amd64.list", sis + "kde/okular.desktop\n");
  g.Yaz("var/lib/dpkg/info/gimp.list", sis + "gimp.desktop\n");
  g.Yaz("var/lib/dpkg/info/okular:amd64.md5sums", sis + "kde/okular.desktop\n");
  g.Yaz("var/lib/dpkg/status",
        "Package: gedit\nStatus: install ok installed\nVersion: 43.2-2\n\n"
        "Package: okular\nArchitecture: amd64\nStatus: install ok installed\nVersion: 4:22.12.3-1\n");

  // The environment lambda knows only these two variables.
  const std::map<std::string, std::string> ortam{{"HOME", g.Yol() + "/ev"}, {"XDG_DATA_DIRS", g.Yol() + "/usr/share/"}};
  auto o = LinuxKuruluProgramOkuyucu(
      [&](const char* ad) -> std::optional<std::string> {
        const auto it = ortam.find(ad);
        return it == ortam.end() ? std::nullopt : std::optional(it->second);
      },
      g.Yol() + "/var/lib/dpkg");
  // The summary is sorted by name, with each version after its name when one is known.
  const auto s = kuruluProgramlar(*o, KomutYap("kurulu_programlar"));
  EXPECT_EQ(s.Alanlar, (protokol::Harita{{"program_sayisi", 3}}));
  EXPECT_EQ(s.Ozet, "Kurulu program sayısı: 3 — Kendi Betiğim, Okular 4:22.12.3-1, Text Editor 43.2-2");
  // The same answer again from the kept pass; an upgrade (new status, new list) shows at once.
  EXPECT_EQ(kuruluProgramlar(*o, KomutYap("kurulu_programlar")).Ozet, s.Ozet);
  // Same reader: the new list gives Kendi Betiğim version 0.1, gedit becomes 44.0-1, and Okular
  // loses its version because the new status lacks it.
  g.Yaz("var/lib/dpkg/info/kendi.list", g.Yol() + "/ev/.local/share/applications/kendi.desktop\n");
  g.Yaz("var/lib/dpkg/status",
        "Package: gedit\nStatus: install ok installed\nVersion: 44.0-1\n\n"
        "Package: kendi\nStatus: install ok installed\nVersion: 0.1\n");
  EXPECT_EQ(kuruluProgramlar(*o, KomutYap("kurulu_programlar")).Ozet,
            "Kurulu program sayısı: 3 — Kendi Betiğim 0.1, Okular, Text Editor 44.0-1");

  // Without a package database the versions are simply missing.
  auto dpkgsiz = LinuxKuruluProgramOkuyucu(xdg::SurecOrtami, g.Yol() + "/yok");
  // Still one entry per candidate, left empty.
  EXPECT_TRUE(dpkgsiz->Surumler({{"x", false, 0, sis + "gimp.desktop"}}).at(0).empty());
}

TEST(KuruluProgramlarLinux, BuMakinede) {
  // Depends on the real machine, so only the summary prefix is checked.
  const auto s = kuruluProgramlar(*YerelKuruluProgramOkuyucu(), KomutYap("kurulu_programlar"));
  EXPECT_TRUE(s.Ok);
  EXPECT_EQ(s.Ozet.rfind("Kurulu program sayısı: ", 0), 0u) << s.Ozet;
}

}  // namespace
}  // namespace yorvel::komut
