/*
 * Tests yaziciListesi through a fake reader that hands back a prepared reading. Each case sets the
 * name list and the default, each possibly failed, and checks the two count fields and the summary
 * text.
 */
#include "komut/yazici_listesi/yazici.h"

#include <gtest/gtest.h>

#include "sahte.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

using protokol::Harita;
using test::KomutYap;

// Returns the stored reading unchanged on every call.
struct SahteYazici final : YaziciOkuyucu {
  YaziciOkumasi okuma;
  YaziciOkumasi Oku() override { return okuma; }
};

TEST(YaziciListesi, AdlarVeVarsayilan) {
  using Adlar = std::vector<std::string>;
  // The rows show that empty names are not counted and that names are sorted by bytes, so "B" <
  // "a" < "b" < "Çizici". The default appears in the summary only when printers are listed. Failed
  // reads count as no printers or no default, never as an error.
  const struct {
    const char* ad;
    Beklenen<Adlar> adlar;
    Beklenen<std::string> varsayilan;
    int sayi;
    bool varsayilanVar;
    const char* ozet;
  } durumlar[] = {
      {"iki yazici, biri varsayilan", Adlar{"Office", "Archive"}, std::string("Office"), 2, true,
       "Yazıcılar: Archive, Office · Varsayılan: Office"},
      {"varsayilansiz", Adlar{"Office"}, std::string(), 1, false, "Yazıcılar: Office"},
      {"yazici yok ama varsayilan var", Adlar{}, std::string("Office"), 0, true,
       "Kurulu yazıcı bulunamadı"},
      {"bos ad sayilmaz", Adlar{"", "Laser"}, std::string(), 1, false, "Yazıcılar: Laser"},
      {"bayt sirasi", Adlar{"b", "Çizici", "a", "B"}, std::string("a"), 4, true,
       "Yazıcılar: B, a, b, Çizici · Varsayılan: a"},
      {"liste okunamaz", test::Okunamadi(), std::string("Office"), 0, true, "Kurulu yazıcı bulunamadı"},
      {"varsayilan okunamaz", Adlar{"Office"}, test::Okunamadi(), 1, false, "Yazıcılar: Office"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteYazici okuyucu;
    okuyucu.okuma.adlar = d.adlar;
    okuyucu.okuma.varsayilan = d.varsayilan;
    const auto s = yaziciListesi(okuyucu, KomutYap("yazici_listesi"));
    // Ok stays true even when a read failed.
    EXPECT_TRUE(s.Ok);
    EXPECT_EQ(s.Alanlar, (Harita{{"yazici_sayisi", d.sayi}, {"varsayilan_var", d.varsayilanVar}}));
    EXPECT_EQ(s.Ozet, d.ozet);
  }
}

// With 400 names the count is exact, while the summary is cut to kOzetSiniri code points, not
// bytes, since the names hold multibyte letters. The cut summary keeps the first names in order
// and loses the default part.
TEST(YaziciListesi, UzunListeOzetteKesilirSayidaKesilmez) {
  SahteYazici okuyucu;
  std::vector<std::string> adlar;
  for (int i = 0; i < 400; ++i) adlar.push_back("Yazıcı-" + std::to_string(1000 + i));
  okuyucu.okuma.adlar = adlar;
  okuyucu.okuma.varsayilan = std::string("Yazıcı-1000");
  const auto s = yaziciListesi(okuyucu, KomutYap("yazici_listesi"));
  EXPECT_EQ(s.Alanlar.at("yazici_sayisi"), protokol::Deger(400));
  EXPECT_EQ(KodNoktasiSayisi(s.Ozet), kOzetSiniri);
  EXPECT_EQ(s.Ozet.rfind("Yazıcılar: Yazıcı-1000, Yazıcı-1001, ", 0), 0u);
  EXPECT_EQ(s.Ozet.find("Varsayılan"), std::string::npos);
}

}  // namespace
}  // namespace yorvel::komut
