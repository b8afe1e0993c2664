/*
 * Tests how the pending-restart command turns a reader's three markers and its fast-start value
 * into the neden and hizli_baslatma fields and the summary. A fake reader returns set values and
 * counts marker probes. The counts show that the markers are read in a fixed order and that
 * reading stops at the first marker that is set.
 */
#include "komut/bekleyen_yeniden_baslatma/yeniden_baslatma.h"

#include <gtest/gtest.h>

#include <functional>

#include "sahte.h"

namespace yorvel::komut {
namespace {

using test::KomutYap;
using test::Okunamadi;
using Boy = Beklenen<std::optional<std::uint32_t>>;

// The defaults mean nothing is pending: both markers are false, fast start is 1, and the
// file-rename value holds default sizes, which the first case shows count as empty.
struct SahteYenidenBaslatma final : YenidenBaslatmaOkuyucu {
  Beklenen<bool> guncelleme = false;
  Beklenen<bool> bilesen = false;
  Beklenen<std::optional<DosyaDegisimleri>> dosya = std::optional<DosyaDegisimleri>(DosyaDegisimleri{});
  std::optional<std::uint32_t> hizli = 1;
  // Only the three marker reads add to this count.
  int yoklama = 0;  // probes made

  Beklenen<bool> GuncellemeIsareti() override { return ++yoklama, guncelleme; }
  Beklenen<bool> BilesenIsareti() override { return ++yoklama, bilesen; }
  Beklenen<std::optional<DosyaDegisimleri>> DosyaDegisimi() override { return ++yoklama, dosya; }
  std::optional<std::uint32_t> HizliBaslatma() override { return hizli; }
};

// Sizes of the first and second rename lists; an empty optional means that list is absent.
std::optional<DosyaDegisimleri> dosyalar(Boy ilk, Boy ikinci) {
  return DosyaDegisimleri{std::move(ilk), std::move(ikinci)};
}

TEST(YenidenBaslatma, NedenVeHizliBaslatma) {
  const auto yok = Boy(std::optional<std::uint32_t>());
  const struct {
    const char* ad;
    std::function<void(SahteYenidenBaslatma&)> hazirla;
    const char* neden;
    int yoklama;
    bool hizli;
  } durumlar[] = {
      {"hicbiri bekliyor degil", [](auto&) {}, "yok", 3, true},
      {"guncelleme digerleri okunamasa da kazanir",
       [](auto& o) {
         o.guncelleme = true;
         o.bilesen = Okunamadi();
         o.dosya = Okunamadi();
       },
       "guncelleme", 1, true},
      {"bilesen", [](auto& o) { o.bilesen = true; }, "bilesen", 2, true},
      {"yalniz ikinci liste dolu", [&](auto& o) { o.dosya = dosyalar(yok, Boy(std::optional<std::uint32_t>(30))); },
       "dosya_degisimi", 3, true},
      {"4 baytlik liste bos sayilir", [&](auto& o) { o.dosya = dosyalar(Boy(std::optional<std::uint32_t>(4)), yok); },
       "yok", 3, true},
      {"ilk liste okunamaz, ikinci dolu",
       [&](auto& o) { o.dosya = dosyalar(Okunamadi(), Boy(std::optional<std::uint32_t>(5))); },
       "dosya_degisimi", 3, true},
      {"ilk liste okunamaz, ikinci yok", [&](auto& o) { o.dosya = dosyalar(Okunamadi(), yok); },
       "bilinmiyor", 3, true},
      {"bilesen okunamaz", [](auto& o) { o.bilesen = Okunamadi(); }, "bilinmiyor", 3, true},
      {"dosya anahtari yok", [](auto& o) { o.dosya = std::optional<DosyaDegisimleri>(); }, "yok", 3, true},
      {"dosya anahtari okunamaz", [](auto& o) { o.dosya = Okunamadi(); }, "bilinmiyor", 3, true},
      {"hizli baslatma kapali", [](auto& o) { o.hizli = 0; }, "yok", 3, false},
      {"hizli baslatma 2: acik sayilmaz", [](auto& o) { o.hizli = 2; }, "yok", 3, false},
      {"hizli baslatma okunamaz: acik", [](auto& o) { o.hizli = std::nullopt; }, "yok", 3, true},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteYenidenBaslatma o;
    d.hazirla(o);
    const auto s = bekleyenYenidenBaslatma(o, KomutYap("bekleyen_yeniden_baslatma"));
    EXPECT_TRUE(s.Ok);
    // hizli_baslatma is true only for the value 1 or an unreadable value; 0 and 2 both count as
    // off.
    EXPECT_EQ(s.Alanlar, (protokol::Harita{{"neden", d.neden}, {"hizli_baslatma", d.hizli}}));
    EXPECT_EQ(s.Ozet, std::string("Bekleyen yeniden başlatma: ") + d.neden +
                          " · hızlı başlatma: " + (d.hizli ? "açık" : "kapalı"));
    // Probe counts are 1 when the update marker decides, 2 when the component marker decides, and
    // 3 otherwise. So an unreadable component marker still lets the file lists be read.
    EXPECT_EQ(o.yoklama, d.yoklama);
  }
}

}  // namespace
}  // namespace yorvel::komut
