/*
 * Tests the XDG helpers that touch no files: folder lists built from the variables, desktop entry
 * parsing, IDs made from relative paths, the order of mimeapps.list paths, and the choice of a
 * default application. Variables come through ortamdan and file texts through a reader lambda over
 * a map, so each outcome depends only on the test's tables.
 */
#include "komut/yardimci/xdg/xdg.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace yorvel::komut::xdg {
namespace {

// A map stands in for the environment; a name not in it reads as nullopt, which is not the same as
// "".
OrtamOkuyucu ortamdan(std::map<std::string, std::string> degerler) {
  return [d = std::move(degerler)](const char* ad) -> std::optional<std::string> {
    const auto it = d.find(ad);
    if (it == d.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Xdg, KlasorlerOrtamdanVeVarsayilanlardan) {
  const struct {
    const char* ad;
    std::map<std::string, std::string> ortam;
    Klasorler beklenen;
  } durumlar[] = {
      {"yalniz HOME", {{"HOME", "/home/ayse/"}},
       {"/home/ayse/.local/share", {"/usr/local/share", "/usr/share"}, "/home/ayse/.config", {"/etc/xdg"}}},
      {"degiskenler, goreli ve bos girdiler atlanir",
       {{"HOME", "/home/ayse"}, {"XDG_DATA_HOME", "/veri//"}, {"XDG_DATA_DIRS", "/a/:goreli::/b"},
        {"XDG_CONFIG_HOME", "goreli"}, {"XDG_CONFIG_DIRS", "/c"}},
       {"/veri", {"/a", "/b"}, "/home/ayse/.config", {"/c"}}},
      {"bos degisken varsayilana doner, HOME yok",
       {{"XDG_DATA_DIRS", ""}, {"XDG_CONFIG_DIRS", "yalniz-goreli"}},
       {"", {"/usr/local/share", "/usr/share"}, "", {}}},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    const auto k = KlasorleriOku(ortamdan(d.ortam));
    EXPECT_EQ(k.veriEv, d.beklenen.veriEv);
    EXPECT_EQ(k.veriYollari, d.beklenen.veriYollari);
    EXPECT_EQ(k.ayarEv, d.beklenen.ayarEv);
    EXPECT_EQ(k.ayarYollari, d.beklenen.ayarYollari);
  }
  // "/" stays the root, and the join gives "/applications" rather than "//applications"; the
  // config list keeps its default.
  const auto k = KlasorleriOku(ortamdan({{"HOME", "/h"}, {"XDG_DATA_DIRS", "/"}}));
  EXPECT_EQ(VeriAltKlasorleri(k, "applications"),
            (std::vector<std::string>{"/h/.local/share/applications", "/applications"}));
  EXPECT_EQ(AyarAltKlasorleri(k, "autostart"),
            (std::vector<std::string>{"/h/.config/autostart", "/etc/xdg/autostart"}));
}

TEST(Xdg, MasaustuGirdisi) {
  const auto g = MasaustuGirdisiCoz(
      "# yorum\r\nName=grup oncesi\n[Desktop Entry]\r\nName[tr]=Metin Düzenleyici\n"
      "Type = Application\nName=Text\\sEditor\\\\x \nName=ikinci\nExec=gedit %U\n"
      "NoDisplay=true\nHidden=false\nbozuk satir\n=degersiz\n"
      "[Desktop Action yeni]\nName=Yeni pencere\nHidden=true\n");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->tur, "Application");
  EXPECT_EQ(g->ad, "Text Editor\\x");
  EXPECT_EQ(g->exec, "gedit %U");
  EXPECT_TRUE(g->gosterme);
  EXPECT_FALSE(g->gizli);

  // A group with no keys still yields an entry, with empty fields.
  const auto bos = MasaustuGirdisiCoz("[Desktop Entry]\n");
  ASSERT_TRUE(bos);
  EXPECT_EQ(bos->tur, "");
  EXPECT_FALSE(bos->gizli);
  // Without a [Desktop Entry] group there is no entry, even when other groups hold keys.
  EXPECT_FALSE(MasaustuGirdisiCoz("Name=x\n[Baska]\nType=Application\n"));
  EXPECT_FALSE(MasaustuGirdisiCoz(""));
  // "1" and "true" count as true, but "True" does not.
  EXPECT_TRUE(MasaustuGirdisiCoz("[Desktop Entry]\nHidden=1\n")->gizli);
  EXPECT_FALSE(MasaustuGirdisiCoz("[Desktop Entry]\nHidden=True\n")->gizli);

  // Each '/' of the relative path becomes '-'; a name without folders is kept as it is.
  EXPECT_EQ(MasaustuKimligi("kde/alt/x.desktop"), "kde-alt-x.desktop");
  EXPECT_EQ(MasaustuKimligi("firefox-esr.desktop"), "firefox-esr.desktop");
}

TEST(Xdg, MimeAppsYollariOncelikSirasinda) {
  Klasorler k{"/v", {"/usr/share"}, "/a", {"/etc/xdg"}};
  // The order is config home, config dirs, data home, then data dirs, the last two under
  // applications. Within each folder come the desktop names from the ':' list, lowercased and in
  // their given order, then the plain mimeapps.list.
  EXPECT_EQ(MimeAppsYollari(k, "ubuntu:GNOME"),
            (std::vector<std::string>{
                "/a/ubuntu-mimeapps.list", "/a/gnome-mimeapps.list", "/a/mimeapps.list",
                "/etc/xdg/ubuntu-mimeapps.list", "/etc/xdg/gnome-mimeapps.list", "/etc/xdg/mimeapps.list",
                "/v/applications/ubuntu-mimeapps.list", "/v/applications/gnome-mimeapps.list",
                "/v/applications/mimeapps.list", "/usr/share/applications/ubuntu-mimeapps.list",
                "/usr/share/applications/gnome-mimeapps.list", "/usr/share/applications/mimeapps.list"}));
  // An empty config home is skipped, and an empty desktop list leaves only the plain file in each
  // folder.
  k.ayarEv.clear();
  EXPECT_EQ(MimeAppsYollari(k, "").front(), "/etc/xdg/mimeapps.list");
}

TEST(Xdg, MimeVarsayilani) {
  const Klasorler k{"/v", {"/usr/share"}, "/a", {"/etc/xdg"}};
  const std::string mime = "x-scheme-handler/mailto";
  const std::set<std::string> kurulu{"thunderbird.desktop", "evolution.desktop", "mutt.desktop",
                                     "kde-kmail.desktop"};
  // The rows show the following. Mime keys match without regard to case, and a default that is not
  // installed is passed over. A default in any file outranks an added one in an earlier file. A
  // removal in a higher file also hides that entry in lower files, and mimeinfo.cache is read
  // last. An unreadable file fails the lookup only before an answer is found, and groups other
  // than the known ones are ignored.
  const struct {
    const char* ad;
    std::map<std::string, std::string> dosyalar;  // "!" is a file that cannot be read
    std::optional<std::string> beklenen;          // "hata" for an error
  } durumlar[] = {
      {"hicbir dosya yok", {}, std::nullopt},
      {"kurulu olmayan varsayilan atlanir",
       {{"/a/mimeapps.list", "[Default Applications]\nX-Scheme-Handler/Mailto=yok.desktop;evolution.desktop;\n"},
        {"/usr/share/applications/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop\n"}},
       "evolution.desktop"},
      {"masaustune ozel dosya once gelir",
       {{"/a/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=evolution.desktop\n"},
        {"/a/gnome-mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop\n"}},
       "thunderbird.desktop"},
      {"varsayilan, daha once gelen eklenenden ustundur",
       {{"/a/mimeapps.list", "[Added Associations]\nx-scheme-handler/mailto=mutt.desktop;\n"},
        {"/etc/xdg/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=evolution.desktop\n"}},
       "evolution.desktop"},
      {"varsayilan yoksa eklenen, kaldirilan haric",
       {{"/a/mimeapps.list", "[Removed Associations]\nx-scheme-handler/mailto=evolution.desktop;\n"
                             "[Added Associations]\nx-scheme-handler/mailto=evolution.desktop;mutt.desktop\n"},
        {"/etc/xdg/mimeapps.list", "[Added Associations]\nx-scheme-handler/mailto=thunderbird.desktop;\n"}},
       "mutt.desktop"},
      {"ust dosyanin kaldirdigi alttakinde de yok; sonra mimeinfo.cache",
       {{"/a/mimeapps.list", "[Removed Associations]\nx-scheme-handler/mailto=evolution.desktop;\n"},
        {"/v/applications/mimeapps.list", "[Added Associations]\nx-scheme-handler/mailto=evolution.desktop;\n"},
        {"/usr/share/applications/mimeinfo.cache",
         "[MIME Cache]\ntext/plain=mutt.desktop;\nx-scheme-handler/mailto=evolution.desktop;kde-kmail.desktop;\n"}},
       "kde-kmail.desktop"},
      {"cevaptan once okunamayan dosya hatadir",
       {{"/a/mimeapps.list", "!"},
        {"/etc/xdg/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=evolution.desktop\n"}},
       "hata"},
      {"cevaptan sonra okunamayan dosya onemsizdir",
       {{"/a/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=evolution.desktop\n"},
        {"/etc/xdg/mimeapps.list", "!"}},
       "evolution.desktop"},
      {"varsayilan yokken okunamayan mimeinfo.cache hatadir",
       {{"/usr/share/applications/mimeinfo.cache", "!"}}, "hata"},
      {"baska turun varsayilani sayilmaz",
       {{"/a/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=evolution.desktop\n"
                             "[Baska]\nx-scheme-handler/mailto=mutt.desktop\n"}},
       std::nullopt},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    // A path not in the map reads as absent and "!" reads as an error, so each row lays out its
    // files exactly.
    const MetinOkuyucu oku = [&](const std::string& yol) -> Beklenen<std::optional<std::string>> {
      const auto it = d.dosyalar.find(yol);
      if (it == d.dosyalar.end()) return std::optional<std::string>();
      if (it->second == "!") return Hata::Yeni("okunamadı");
      return std::optional<std::string>(it->second);
    };
    // "GNOME" adds gnome-mimeapps.list to each folder, and an ID counts as installed only if it is
    // in kurulu.
    const auto sonuc = MimeVarsayilani(k, "GNOME", mime, oku,
                                       [&](const std::string& id) { return kurulu.count(id) > 0; });
    if (d.beklenen == "hata") {
      EXPECT_FALSE(sonuc);
    } else {
      ASSERT_TRUE(sonuc) << sonuc.hata().Metin();
      EXPECT_EQ(*sonuc, d.beklenen);
    }
  }
}

}  // namespace
}  // namespace yorvel::komut::xdg
