// The session window's life, with a runner that plays scripted zenity outcomes.
#include "ui/zenity_oturum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "sahte_surec.h"
#include "temel/metin.h"
#include "ui/zenity_arayuz.h"
#include "ui/zenity_komut.h"

namespace yorvel::ui {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::Cikis;
using test::SahteCalistirici;
using test::AcikKalir;
using test::Baslamaz;
using test::Biter;
using test::Gecikir;
using test::Senaryo;

// The runner keeps this window open until it is closed, so the window's status updates, its
// argument list and its closing can be checked while it is still running.
TEST(ZenityOturum, DurumSatirlariVeKapat) {
  auto c = std::make_shared<SahteCalistirici>();
  c->Ekle(AcikKalir());
  ZenityArayuz arayuz(c);
  auto pencere = arayuz.OturumAc("");
  ASSERT_TRUE(pencere) << pencere.hata().Metin();
  auto& p = **pencere;
  // The window is the first process started, and it must be started with its standard input open
  // for writing, because status lines reach zenity through that input.
  auto i = c->Istekler().at(0);
  EXPECT_TRUE(i.girdiYaz);
  for (const char* a : {"--progress", "--pulsate", "--cancel-label=Kes", "--title=Velnor uzak destek",
                        "--text=Vori destek oturumu açık…"})
    EXPECT_NE(std::find(i.argumanlar.begin(), i.argumanlar.end(), a), i.argumanlar.end()) << a;
  EXPECT_EQ(std::find(i.argumanlar.begin(), i.argumanlar.end(), "--auto-close"), i.argumanlar.end());

  // Any thread may update it; a text cannot start a line of zenity's own (a percentage, another "#").
  std::thread t([&] { EXPECT_FALSE(p.Durum("Ekran görüntüsü alınıyor…")); });
  t.join();
  // Newlines, carriage returns and NUL each become a space, so "a\n100\r\n# sahte\0z" is written
  // as the single line "# a 100  # sahte z".
  EXPECT_FALSE(p.Durum("a\n100\r\n# sahte\0z"s));
  EXPECT_EQ(c->Yazilanlar(),
            (std::vector<std::string>{"# Ekran görüntüsü alınıyor…\n", "# a 100  # sahte z\n"}));
  EXPECT_FALSE(p.Kesildi()->Verildi());

  // A Kapat on an open window returns no error, raises Kesildi and leaves no process open.
  EXPECT_FALSE(p.Kapat());
  EXPECT_TRUE(p.Kesildi()->Verildi());
  EXPECT_EQ(c->Acik(), 0);
  // Once the window is closed, Durum reports an error and writes nothing.
  EXPECT_TRUE(p.Durum("geç"));
  EXPECT_EQ(c->Yazilanlar().size(), 2u);
  // A second Kapat still returns no error.
  EXPECT_FALSE(p.Kapat());
}

// The runner holds the window open until `serbest` is given, and then ends it with that case's
// result.
TEST(ZenityOturum, PencereninKendiBitisi) {
  const struct {
    const char* ad;
    platform::SurecSonucu sonuc;
    bool kapatHatasi;
  } durumlar[] = {
      {"Kes", Cikis(kZenityIptal), false},
      {"başlık çubuğu", Cikis(kZenityKapatildi), false},
      {"zenity çöktü", Cikis(1), true},
  };
  for (const auto& d : durumlar) {
    auto c = std::make_shared<SahteCalistirici>();
    auto serbest = Sinyal::Yeni();
    c->Ekle(AcikKalir(serbest, d.sonuc));
    auto pencere = ZenityOturumAc(*c, "Destek");
    ASSERT_TRUE(pencere) << d.ad;
    serbest->Ver();
    ASSERT_TRUE((*pencere)->Kesildi()->Bekle(5s)) << d.ad;
    EXPECT_TRUE((*pencere)->Durum("sonra")) << d.ad;
    // Only the crash exit is reported as a Kapat error; a cancel or title-bar close counts as a
    // normal end.
    EXPECT_EQ(static_cast<bool>((*pencere)->Kapat()), d.kapatHatasi) << d.ad;
  }
}

// A zenity that exits at once, or one that cannot be started, is reported as a window that failed
// to open.
TEST(ZenityOturum, HemenOlenPencereAcilmamisSayilir) {
  auto c = std::make_shared<SahteCalistirici>();
  c->Ekle(Biter(Cikis(1)));  // zenity that cannot reach the display
  auto pencere = ZenityOturumAc(*c, "Velnor uzak destek");
  ASSERT_FALSE(pencere);
  EXPECT_NE(pencere.hata().Metin().find("oturum penceresi açılamadı"), std::string::npos);

  c->Ekle(Baslamaz(Hata::Yeni("zenity yok")));
  EXPECT_FALSE(ZenityOturumAc(*c, ""));
}

TEST(ZenityOturum, DurumSatiriTekYazimaSigar) {
  std::string uzun(5000, 'a');
  uzun.replace(4090, 2, "ş");  // a two-byte character across the cut
  auto satir = DurumSatiri(uzun);
  EXPECT_LE(satir.size(), 4096u);
  EXPECT_EQ(satir.back(), '\n');
  EXPECT_TRUE(Utf8Gecerli(satir));
  EXPECT_EQ(satir.find('\n'), satir.size() - 1);
  // An invalid byte is replaced with the UTF-8 replacement character.
  EXPECT_EQ(DurumSatiri("\xff ok"), "# \xEF\xBF\xBD ok\n");
}

}  // namespace
}  // namespace yorvel::ui
