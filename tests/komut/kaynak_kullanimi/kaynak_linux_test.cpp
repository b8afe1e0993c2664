// /proc files and autostart folders of a fixture.
#include "komut/kaynak_kullanimi/kaynak_linux.h"

#include <gtest/gtest.h>

#include <map>

#include "ortak/gecici_dizin.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

using yorvel::test::GeciciDizin;
using test::KomutYap;

TEST(KaynakKullanimiLinux, FiksturKokunden) {
  GeciciDizin g;
  // 1000000 of 8000000 kB available means 87.5% in use, reported as 87. 8000000 kB is about 7.63
  // GiB, reported as ram_gb 8.
  g.Yaz("proc/meminfo", "MemTotal:        8000000 kB\nMemAvailable:    1000000 kB\n");
  // The same /proc/stat is read for both samples, so no time passes between them. That gives
  // cpu_okundu false and cpu_yuzde 0.
  g.Yaz("proc/stat", "cpu  100 0 100 800 0 0 0 0 0 0\n");
  g.Yaz("ev/.config/autostart/a.desktop", "[Desktop Entry]\nType=Application\nName=A\n");
  g.Yaz("ev/.config/autostart/sistem.desktop", "[Desktop Entry]\nHidden=true\n");  // turns the system one off
  g.Yaz("ev/.config/autostart/alt/b.desktop", "[Desktop Entry]\nName=B\n");        // not in a sub-folder
  g.Yaz("etc/xdg/autostart/sistem.desktop", "[Desktop Entry]\nName=S\n");
  g.Yaz("etc/xdg/autostart/a.desktop", "[Desktop Entry]\nHidden=true\n");  // the user's copy wins
  g.Yaz("etc/xdg/autostart/c.desktop", "[Desktop Entry]\nName=C\n");
  g.Yaz("etc/xdg/autostart/d.desktop", "bozuk");
  g.Yaz("etc/xdg/autostart/benioku", "x");
  // Only HOME and XDG_CONFIG_DIRS are set, both pointing into the fixture. The lambda reports
  // every other variable as unset.
  const std::map<std::string, std::string> ortam{{"HOME", g.Yol() + "/ev"}, {"XDG_CONFIG_DIRS", g.Yol() + "/etc/xdg"}};
  auto oku = [&](const char* ad) -> std::optional<std::string> {
    const auto it = ortam.find(ad);
    return it == ortam.end() ? std::nullopt : std::optional(it->second);
  };
  // The first argument is the root under which proc/ is looked up.
  auto o = LinuxKaynakOkuyucu(g.Yol(), oku);
  auto s = kaynakKullanimi(*o, Baglam::Arka(), KomutYap("kaynak_kullanimi"), std::chrono::milliseconds(0));
  EXPECT_EQ(s.Alanlar, (protokol::Harita{{"bellek_yuzde", 87}, {"ram_gb", 8}, {"cpu_yuzde", 0},
                                         {"baslangic_sayisi", 3}, {"neden", "bellek_kritik"},
                                         {"bellek_okundu", true}, {"cpu_okundu", false},
                                         {"baslangic_okundu", true}}));  // the same /proc/stat twice

  // Nothing there: every reading unread.
  auto bos = LinuxKaynakOkuyucu(g.Yol() + "/yok", [&](const char*) -> std::optional<std::string> {
    // Every variable points at a missing folder and the root has no proc/, so every reading fails.
    return g.Yol() + "/yok";
  });
  s = kaynakKullanimi(*bos, Baglam::Arka(), KomutYap("kaynak_kullanimi"), std::chrono::milliseconds(0));
  // With neither memory nor start-up count read, the reason is bilinmiyor.
  EXPECT_EQ(s.Alanlar.at("neden"), protokol::Deger("bilinmiyor"));
  EXPECT_EQ(s.Alanlar.at("bellek_okundu"), protokol::Deger(false));
  EXPECT_EQ(s.Alanlar.at("baslangic_okundu"), protokol::Deger(false));
}

TEST(KaynakKullanimiLinux, BuMakinede) {
  // Runs on the real machine, so only plausible bounds are checked.
  auto o = YerelKaynakOkuyucu();
  const auto b = o->Bellek();
  ASSERT_TRUE(b) << b.hata().Metin();
  EXPECT_GT(b->toplamBayt, 0u);
  EXPECT_LE(b->yuk, 100u);
  ASSERT_TRUE(o->Islemci());
}

}  // namespace
}  // namespace yorvel::komut
