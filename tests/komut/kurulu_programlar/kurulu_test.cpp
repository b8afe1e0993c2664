/*
 * Tests kuruluProgramlar with a scripted reader. It checks which candidates are kept (hidden,
 * blank and duplicate names are not), that versions are asked only for kept ones, and the sorted,
 * trimmed and capped summary. It also covers the hiding rules for Uninstall values and desktop
 * entries and the dpkg list and status parsers.
 */
#include "komut/kurulu_programlar/kurulu.h"

#include <gtest/gtest.h>

#include "komut/kurulu_programlar/dpkg.h"
#include "sahte.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

using test::KomutYap;

// Items with their versions; records which items were asked for a version.
struct SahteProgramlar final : KuruluProgramOkuyucu {
  struct Oge {
    std::string ad;
    bool gizli = false;
    std::string surum;
  };
  std::vector<Oge> ogeler;
  std::vector<std::string> sorulan;

  // konum carries the item's index, so Surumler can map a kept candidate back to its version.
  std::vector<ProgramAdayi> Adaylar() override {
    std::vector<ProgramAdayi> a;
    for (std::size_t i = 0; i < ogeler.size(); ++i) {
      a.push_back({ogeler[i].ad, ogeler[i].gizli, 0, std::to_string(i)});
    }
    return a;
  }
  // Records each asked konum and returns the versions in the order asked.
  std::vector<std::string> Surumler(const std::vector<ProgramAdayi>& tutulanlar) override {
    std::vector<std::string> s;
    for (const auto& a : tutulanlar) {
      sorulan.push_back(a.konum);
      s.push_back(ogeler[std::stoul(a.konum)].surum);
    }
    return s;
  }
};

TEST(KuruluProgramlar, TabloVeOzet) {
  using Oge = SahteProgramlar::Oge;
  // In the table, " Zeta " is trimmed and beats the later "Zeta", while "zeta" stays separate
  // because case matters. "Ärger" sorts after "zeta" by bytes. A hidden "Alpha" does not block a
  // later visible one. The summary names eight programs and shows "…" for the rest, while the
  // count stays 9. Tabs and newlines become spaces, and bad UTF-8 becomes U+FFFD.
  const struct {
    const char* ad;
    std::vector<Oge> ogeler;
    std::int64_t sayi;
    std::string ozet;
  } durumlar[] = {
      {"hic yok", {{"  ", false, "1"}, {"Gizli", true, "1"}}, 0,
       "Kurulu program sayısı: 0 — kurulu program bulunamadı"},
      {"ilk ad kazanir, harf farki ayri, kirpma, bayt sirasi",
       {{" Zeta ", false, " 2.0 "}, {"Zeta", false, "9"}, {"zeta", false, ""}, {"Ärger", false, "1"},
        {"Alpha", true, "7"}, {"Alpha", false, "8"}},
       4, "Kurulu program sayısı: 4 — Alpha 8, Zeta 2.0, zeta, Ärger 1"},
      {"tam sekiz", {{"a", false, ""}, {"b", false, ""}, {"c", false, ""}, {"d", false, ""}, {"e", false, ""}, {"f", false, ""}, {"g", false, ""}, {"h", false, "1"}}, 8,
       "Kurulu program sayısı: 8 — a, b, c, d, e, f, g, h 1"},
      {"dokuz", {{"i", false, ""}, {"a", false, ""}, {"b", false, ""}, {"c", false, ""}, {"d", false, ""}, {"e", false, ""}, {"f", false, ""}, {"g", false, ""}, {"h", false, ""}}, 9,
       "Kurulu program sayısı: 9 — a, b, c, d, e, f, g, h …"},
      {"denetim karakteri ve bozuk UTF-8 gosterimde onarilir",
       {{"Sat\tir\xFF", false, "1\n2"}}, 1, "Kurulu program sayısı: 1 — Sat ir\xEF\xBF\xBD 1 2"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteProgramlar o;
    o.ogeler = d.ogeler;
    const auto s = kuruluProgramlar(o, KomutYap("kurulu_programlar"));
    EXPECT_TRUE(s.Ok);
    EXPECT_EQ(s.Alanlar, (protokol::Harita{{"program_sayisi", d.sayi}}));
    EXPECT_EQ(s.Ozet, d.ozet);
  }
}

TEST(KuruluProgramlar, SurumYalnizTutulanlaraSorulurOzetKisalir) {
  SahteProgramlar o;
  o.ogeler = {{"A", false, "1"}, {"A", false, "2"}, {"B", true, "3"}, {"", false, "4"},
              {std::string(600, 'x'), false, ""}};
  const auto s = kuruluProgramlar(o, KomutYap("kurulu_programlar"));
  // Only items 0 and 4 are asked. The second "A" is a duplicate, "B" is hidden and "" is blank,
  // while the 600-character name is kept.
  EXPECT_EQ(o.sorulan, (std::vector<std::string>{"0", "4"}));
  // That long name pushes the summary past the limit, so it is cut to exactly kOzetSiniri code
  // points.
  EXPECT_EQ(KodNoktasiSayisi(s.Ozet), kOzetSiniri);
}

TEST(KuruluProgramlar, GizlemeKurallari) {
  // A value of 1 hides the entry, and 0 or an absent value does not. A non-empty second text hides
  // it, even a single space, so that text is not trimmed.
  EXPECT_TRUE(UninstallGizli(1u, ""));
  EXPECT_FALSE(UninstallGizli(0u, ""));
  EXPECT_FALSE(UninstallGizli(std::nullopt, ""));  // absent, or stored as text
  EXPECT_TRUE(UninstallGizli(std::nullopt, "Office16"));
  EXPECT_TRUE(UninstallGizli(std::nullopt, " "));

  const auto girdi = [](const char* metin) { return xdg::MasaustuGirdisiCoz(metin); };
  EXPECT_FALSE(MasaustuGizli(girdi("[Desktop Entry]\nType=Application\nName=x\n")));
  EXPECT_TRUE(MasaustuGizli(girdi("[Desktop Entry]\nType=Link\nName=x\n")));
  EXPECT_TRUE(MasaustuGizli(girdi("[Desktop Entry]\nType=Application\nNoDisplay=true\n")));
  EXPECT_TRUE(MasaustuGizli(girdi("[Desktop Entry]\nType=Application\nHidden=true\n")));
  // An entry that could not be parsed counts as hidden.
  EXPECT_TRUE(MasaustuGizli(std::nullopt));
}

TEST(Dpkg, ListeVeDurum) {
  // Only the ".list" suffix gives a package name, and a bare ".list" gives "".
  EXPECT_EQ(dpkg::ListePaketi("libgtk-3-0:amd64.list"), "libgtk-3-0:amd64");
  EXPECT_EQ(dpkg::ListePaketi("x.md5sums"), "");
  EXPECT_EQ(dpkg::ListePaketi(".list"), "");

  const std::set<std::string, std::less<>> aranan{"/usr/share/applications/a.desktop",
                                                  "/usr/share/applications/b.desktop"};
  std::map<std::string, std::string> bulunan;
  // Only whole lines equal to a wanted path match, so a.desktop.bak does not. p1 has no match
  // because its filter string does not occur. A path already found keeps its first package, so p3
  // does not replace p2 for a.desktop. b.desktop matches on a last line with no newline.
  dpkg::ListedeAra("/.\n/usr\n/usr/share/applications/a.desktop.bak\n", "p0", "/applications/", aranan, bulunan);
  dpkg::ListedeAra("/usr/share/applications/b.desktop", "p1", "/nowhere/", aranan, bulunan);  // filtered out
  dpkg::ListedeAra("/usr\n/usr/share/applications/a.desktop\n", "p2", "/applications/", aranan, bulunan);
  dpkg::ListedeAra("/usr/share/applications/a.desktop\r\n/usr/share/applications/b.desktop", "p3",
                   "/applications/", aranan, bulunan);
  EXPECT_EQ(bulunan, (std::map<std::string, std::string>{{"/usr/share/applications/a.desktop", "p2"},
                                                         {"/usr/share/applications/b.desktop", "p3"}}));

  // Only "install ok installed" stanzas give versions, so eski is dropped. Continuation lines, any
  // field order, CRLF lines and a "\r\n" blank line between stanzas are handled. Architecture is
  // joined to the name as in "libx:amd64", and names not found are left out.
  const char* durum =
      "Package: gedit\nStatus: install ok installed\nVersion: 43.2-2\nDescription: x\n y\n .\n\n"
      "Package: eski\nStatus: deinstall ok config-files\nVersion: 1.0\n\n"
      "Package: libx\nArchitecture: amd64\nVersion: 2:1.5\nStatus: install ok installed\n\r\n"
      "Package: gimp\r\nVersion: 2.10\r\nStatus: install ok installed\r\n";
  EXPECT_EQ(dpkg::DurumSurumleri(durum, {"gedit", "eski", "libx:amd64", "gimp", "olmayan"}),
            (std::map<std::string, std::string>{
                {"gedit", "43.2-2"}, {"libx:amd64", "2:1.5"}, {"gimp", "2.10"}}));
}

}  // namespace
}  // namespace yorvel::komut
