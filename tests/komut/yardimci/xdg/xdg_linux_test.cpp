// The XDG files of a fixture folder, given through the variables.
#include "komut/yardimci/xdg/xdg_linux.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "ortak/gecici_dizin.h"

namespace yorvel::komut::xdg {
namespace {

using yorvel::test::GeciciDizin;

// Gives the variables from a map in place of the process environment; a name not in the map reads
// as nullopt, which differs from a name set to "".
OrtamOkuyucu ortamdan(std::map<std::string, std::string> degerler) {
  return [d = std::move(degerler)](const char* ad) -> std::optional<std::string> {
    const auto it = d.find(ad);
    if (it == d.end()) return std::nullopt;
    return it->second;
  };
}

// A minimal entry of Type Application, enough for the lookups to take it as installed.
constexpr char kUygulama[] = "[Desktop Entry]\nType=Application\nName=X\n";

TEST(XdgLinux, MasaustuDosyalariIlkKimlikKazanir) {
  GeciciDizin g;
  g.Yaz("ev/b.desktop", kUygulama);
  g.Yaz("ev/kde/a.desktop", kUygulama);
  g.Yaz("sis/kde-a.desktop", kUygulama);  // the same ID as ev/kde/a.desktop
  g.Yaz("sis/c.desktop", kUygulama);
  g.Yaz("sis/benioku.txt", "x");
  g.Klasor("sis/bos.desktop");  // a folder, not a file
  g.Yaz("baska/d.desktop", kUygulama);
  // A link to a file is listed under the link's name, as bag.desktop in the expected list.
  g.Bag(g.Yol() + "/baska/d.desktop", "sis/bag.desktop");
  g.Bag(g.Yol() + "/baska", "sis/klasor-bagi");
  // A broken link is skipped, as is the link to a folder above.
  g.Bag(g.Yol() + "/olmayan", "sis/kirik.desktop");
  g.Yaz("dosya", "x");

  // Of the four roots only ev and sis are folders, hence 2; since ev is read first, its
  // kde/a.desktop claims kde-a.desktop. Within each folder the IDs come in name order.
  const auto t = MasaustuDosyalari({g.Yol() + "/ev", g.Yol() + "/olmayan", g.Yol() + "/dosya", g.Yol() + "/sis"}, true);
  EXPECT_EQ(t.okunanKlasor, 2u);
  std::vector<std::pair<std::string, std::string>> bulunan;
  for (const auto& d : t.dosyalar) bulunan.emplace_back(d.kimlik, d.yol.substr(g.Yol().size()));
  EXPECT_EQ(bulunan, (std::vector<std::pair<std::string, std::string>>{
                         {"b.desktop", "/ev/b.desktop"},
                         {"kde-a.desktop", "/ev/kde/a.desktop"},
                         {"bag.desktop", "/sis/bag.desktop"},
                         {"c.desktop", "/sis/c.desktop"}}));

  // With the walk of subfolders off, only the top-level b.desktop is found.
  const auto duz = MasaustuDosyalari({g.Yol() + "/ev"}, false);
  ASSERT_EQ(duz.dosyalar.size(), 1u);
  EXPECT_EQ(duz.dosyalar[0].kimlik, "b.desktop");
}

TEST(XdgLinux, DosyaMetniYokVeOkunamaz) {
  GeciciDizin g;
  const auto yol = g.Yaz("a", "metin");
  // The outer level reports a read failure and the inner one reports absence.
  auto m = DosyaMetni(yol);
  ASSERT_TRUE(m && *m);
  EXPECT_EQ(**m, "metin");
  // An absent file is a success with no text.
  m = DosyaMetni(g.Yol() + "/yok");
  ASSERT_TRUE(m);
  EXPECT_FALSE(*m);
  EXPECT_FALSE(DosyaMetni(g.Klasor("klasor")));  // EISDIR
  EXPECT_FALSE(DosyaMetni(yol + "/alt"));       // ENOTDIR: not "absent"
  // A FIFO in place of the file (nobody ever writes to it) and a device: refused at once, never waited on.
  const std::string fifo = g.Yol() + "/mimeapps.list";
  // ASSERT stops the test if the FIFO cannot be made.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(DosyaMetni(fifo));
  // Reading /dev/zero would never reach an end of file.
  EXPECT_FALSE(DosyaMetni("/dev/zero"));
}

TEST(XdgLinux, MailtoVarsayilaniDosyalardan) {
  GeciciDizin g;
  // XFCE as the desktop makes xfce-mimeapps.list one of the files read.
  const auto ortam = ortamdan({{"HOME", g.Yol() + "/ev"}, {"XDG_DATA_DIRS", g.Yol() + "/usr"},
                               {"XDG_CONFIG_DIRS", g.Yol() + "/etc"}, {"XDG_CURRENT_DESKTOP", "XFCE"}});
  // No files yet: a success with no answer.
  auto sonuc = MimeVarsayilanUygulama("x-scheme-handler/mailto", ortam);
  ASSERT_TRUE(sonuc);
  EXPECT_FALSE(*sonuc);

  g.Yaz("usr/applications/thunderbird.desktop", kUygulama);
  g.Yaz("usr/applications/org.gnome.Evolution.desktop", kUygulama);
  g.Yaz("ev/.local/share/applications/org.gnome.Evolution.desktop",
        "[Desktop Entry]\nHidden=true\n");  // the user deleted it
  g.Yaz("etc/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/mailto=org.gnome.Evolution.desktop;thunderbird.desktop;\n");
  // The first default in etc/mimeapps.list is hidden by the user's copy in the data home, so the
  // second one listed is returned.
  sonuc = MimeVarsayilanUygulama("x-scheme-handler/mailto", ortam);
  ASSERT_TRUE(sonuc) << sonuc.hata().Metin();
  EXPECT_EQ(*sonuc, "thunderbird.desktop");

  g.Klasor("ev/.config/xfce-mimeapps.list");  // cannot be read, and comes first
  // The folder comes before etc/mimeapps.list in the order, and an unreadable file met before any
  // answer fails the whole lookup.
  EXPECT_FALSE(MimeVarsayilanUygulama("x-scheme-handler/mailto", ortam));
}

}  // namespace
}  // namespace yorvel::komut::xdg
