// The XDG files of a fixture folder, given through the variables.
#include "komut/xdg/xdg_linux.h"

#include <gtest/gtest.h>

#include <map>

#include "xdg/gecici_klasor_linux.h"

namespace yorvel::komut::xdg {
namespace {

using test::GeciciKlasor;

// Turns a map into an OrtamOkuyucu, so each test sets its variables without touching the process
// environment; a name left out reads as nullopt, unlike one set to "".
OrtamOkuyucu ortamdan(std::map<std::string, std::string> degerler) {
  return [d = std::move(degerler)](const char* ad) -> std::optional<std::string> {
    const auto it = d.find(ad);
    if (it == d.end()) return std::nullopt;
    return it->second;
  };
}

// The smallest entry of Type Application that the lookups accept.
constexpr char kUygulama[] = "[Desktop Entry]\nType=Application\nName=X\n";

TEST(XdgLinux, MasaustuDosyalariIlkKimlikKazanir) {
  GeciciKlasor g;
  g.Yaz("ev/b.desktop", kUygulama);
  g.Yaz("ev/kde/a.desktop", kUygulama);
  g.Yaz("sis/kde-a.desktop", kUygulama);  // the same ID as ev/kde/a.desktop
  g.Yaz("sis/c.desktop", kUygulama);
  g.Yaz("sis/benioku.txt", "x");
  g.Klasor("sis/bos.desktop");  // a folder, not a file
  g.Yaz("baska/d.desktop", kUygulama);
  // A link to a file counts as that desktop file and keeps the link's own name as its ID.
  g.Bag(g.yol + "/baska/d.desktop", "sis/bag.desktop");
  // Links to folders, like the broken link below, are not listed.
  g.Bag(g.yol + "/baska", "sis/klasor-bagi");
  g.Bag(g.yol + "/olmayan", "sis/kirik.desktop");
  g.Yaz("dosya", "x");

  // The absent folder and the plain file are not counted, so okunanKlasor is 2; ev comes first, so
  // its kde/a.desktop takes the ID kde-a.desktop and the copy in sis is dropped. The expected list
  // goes folder by folder, in ID order within each.
  const auto t = MasaustuDosyalari({g.yol + "/ev", g.yol + "/olmayan", g.yol + "/dosya", g.yol + "/sis"}, true);
  EXPECT_EQ(t.okunanKlasor, 2u);
  std::vector<std::pair<std::string, std::string>> bulunan;
  for (const auto& d : t.dosyalar) bulunan.emplace_back(d.kimlik, d.yol.substr(g.yol.size()));
  EXPECT_EQ(bulunan, (std::vector<std::pair<std::string, std::string>>{
                         {"b.desktop", "/ev/b.desktop"},
                         {"kde-a.desktop", "/ev/kde/a.desktop"},
                         {"bag.desktop", "/sis/bag.desktop"},
                         {"c.desktop", "/sis/c.desktop"}}));

  // With false the subfolders are not walked, so ev/kde/a.desktop is not found.
  const auto duz = MasaustuDosyalari({g.yol + "/ev"}, false);
  ASSERT_EQ(duz.dosyalar.size(), 1u);
  EXPECT_EQ(duz.dosyalar[0].kimlik, "b.desktop");
}

TEST(XdgLinux, DosyaMetniYokVeOkunamaz) {
  GeciciKlasor g;
  const auto yol = g.Yaz("a", "metin");
  // The result is nested: the outer level fails when the file cannot be read, and the inner one is
  // empty when it is absent.
  auto m = DosyaMetni(yol);
  ASSERT_TRUE(m && *m);
  EXPECT_EQ(**m, "metin");
  m = DosyaMetni(g.yol + "/yok");
  ASSERT_TRUE(m);
  EXPECT_FALSE(*m);
  EXPECT_FALSE(DosyaMetni(g.Klasor("klasor")));  // EISDIR
  EXPECT_FALSE(DosyaMetni(yol + "/alt"));       // ENOTDIR: not "absent"
}

TEST(XdgLinux, MailtoVarsayilaniDosyalardan) {
  GeciciKlasor g;
  const auto ortam = ortamdan({{"HOME", g.yol + "/ev"}, {"XDG_DATA_DIRS", g.yol + "/usr"},
                               {"XDG_CONFIG_DIRS", g.yol + "/etc"}, {"XDG_CURRENT_DESKTOP", "XFCE"}});
  // With no files at all the lookup succeeds with no answer.
  auto sonuc = MimeVarsayilanUygulama("x-scheme-handler/mailto", ortam);
  ASSERT_TRUE(sonuc);
  EXPECT_FALSE(*sonuc);

  g.Yaz("usr/applications/thunderbird.desktop", kUygulama);
  g.Yaz("usr/applications/org.gnome.Evolution.desktop", kUygulama);
  g.Yaz("ev/.local/share/applications/org.gnome.Evolution.desktop",
        "[Desktop Entry]\nHidden=true\n");  // the user deleted it
  g.Yaz("etc/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/mailto=org.gnome.Evolution.desktop;thunderbird.desktop;\n");
  // The first default is hidden by the user's copy, so the next one listed wins.
  sonuc = MimeVarsayilanUygulama("x-scheme-handler/mailto", ortam);
  ASSERT_TRUE(sonuc) << sonuc.hata().Metin();
  EXPECT_EQ(*sonuc, "thunderbird.desktop");

  g.Klasor("ev/.config/xfce-mimeapps.list");  // cannot be read, and comes first
  // An unreadable file met before any answer makes the whole lookup fail.
  EXPECT_FALSE(MimeVarsayilanUygulama("x-scheme-handler/mailto", ortam));
}

}  // namespace
}  // namespace yorvel::komut::xdg
