// LOCALAPPDATA and XDG folders of a fixture.
#include "komut/posta_istemci_tani/posta_linux.h"

#include <gtest/gtest.h>

#include <map>

#include "ortak/gecici_dizin.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

using yorvel::test::GeciciDizin;
using test::KomutYap;

// The reader's environment lambda captures `ortam` by reference, so each stage below changes the
// map and reuses the same reader `o`, which then sees the new values.
TEST(PostaIstemciTaniLinux, FiksturOrtamindan) {
  GeciciDizin g;
  std::map<std::string, std::string> ortam{{"HOME", g.Yol() + "/ev"}, {"XDG_DATA_DIRS", g.Yol() + "/usr"},
                                           {"XDG_CONFIG_DIRS", g.Yol() + "/etc"}};
  auto o = LinuxPostaOkuyucu([&](const char* ad) -> std::optional<std::string> {
    const auto it = ortam.find(ad);
    return it == ortam.end() ? std::nullopt : std::optional(it->second);
  });
  // LOCALAPPDATA unset: the new Outlook and the cache cannot be looked for.
  auto s = postaIstemciTani(*o, KomutYap("posta_istemci_tani"));
  // With no LOCALAPPDATA, the Outlook type and the cache are reported as unknown. The profile
  // count stays 0 and the mail handler is "yok", because nothing reports them as unreadable.
  EXPECT_EQ(s.Alanlar, (protokol::Harita{{"outlook_turu", "bilinmiyor"}, {"profil_sayisi", 0},
                                         {"profil_bilinmiyor", false}, {"varsayilan_istemci", "yok"},
                                         {"onbellek_mb", 0}, {"onbellek_bilinmiyor", true}}));

  // An empty but existing LOCALAPPDATA folder turns the type into "yok" and makes the cache known.
  ortam["LOCALAPPDATA"] = g.Yol() + "/lad";
  g.Klasor("lad");
  s = postaIstemciTani(*o, KomutYap("posta_istemci_tani"));
  EXPECT_EQ(s.Alanlar.at("outlook_turu"), protokol::Deger("yok"));
  EXPECT_EQ(s.Alanlar.at("onbellek_bilinmiyor"), protokol::Deger(false));

  g.Bag(g.Yol() + "/olmayan", "lad/Packages");  // a broken link on the way: absent
  // The files are 3, 1, 4 and 4 MiB, but the summary expects 4 MB. Only a.ost and b.ost count: the
  // upper-case ".OST" file and the one in a subfolder are left out.
  for (const auto& [ad, mib] : {std::pair{"a.ost", 3}, {"b.ost", 1}, {"c.OST", 4}, {"alt/d.ost", 4}}) {
    std::filesystem::resize_file(g.Yaz("lad/Microsoft/Outlook/" + std::string(ad), ""), std::uintmax_t(mib) << 20);
  }
  g.Yaz("usr/applications/org.mozilla.Thunderbird.desktop", "[Desktop Entry]\nType=Application\nName=T\n");
  // mimeinfo.cache maps mailto to the Thunderbird desktop file, which the summary reports as
  // "thunderbird".
  g.Yaz("usr/applications/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/mailto=org.mozilla.Thunderbird.desktop;\n");
  s = postaIstemciTani(*o, KomutYap("posta_istemci_tani"));
  EXPECT_EQ(s.Ozet, "Posta istemcisi: Outlook bulunamadı · profil: 0 · mailto: thunderbird · OST: 4 MB");

  std::filesystem::remove(g.Yol() + "/lad/Packages");
  g.Klasor("lad/Packages/Microsoft.OutlookForWindows_8wekyb3d8bbwe");
  // A folder in place of mimeapps.list makes the handler unknown, even though mimeinfo.cache still
  // names Thunderbird.
  g.Klasor("etc/mimeapps.list");  // unreadable
  s = postaIstemciTani(*o, KomutYap("posta_istemci_tani"));
  EXPECT_EQ(s.Alanlar.at("outlook_turu"), protokol::Deger("yeni"));
  EXPECT_EQ(s.Alanlar.at("varsayilan_istemci"), protokol::Deger("bilinmiyor"));
}

}  // namespace
}  // namespace yorvel::komut
