/*
 * Exercises outlookAdresDefteri and klasorGez on SahteOutlook, an in-memory folder tree rooted at
 * "K". Koy adds a file or folder together with an optional age, Listele records every folder
 * visited, and DegisimZamani fails for entries that have no age. The table test checks the oab_var
 * flag, the days since the newest .oab file and the summary. Two further tests cover a missing
 * search root and the order of the walk.
 */
#include "komut/outlook_adres_defteri/outlook.h"

#include <gtest/gtest.h>

#include <map>

#include "ortak/sahte_saat.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;
using test::KomutYap;
using test::Okunamadi;

// Fixed "now" used for both the fake clock and the entry times, so the ages are exact.
const system_clock::time_point kSimdi = system_clock::time_point(std::chrono::hours(480'000));

// A folder tree: each folder's entries; an entry's time, or none when it cannot be read.
struct SahteOutlook final : OutlookOkuyucu {
  // nullopt stands for no search root, which makes the command unsupported.
  std::optional<std::string> kok = std::string("K");
  std::map<std::string, std::vector<DizinGirdisi>> klasorler;
  std::map<std::string, system_clock::time_point> zamanlar;
  std::vector<std::string> gezilen;
  yorvel::test::SahteSaat saat;

  SahteOutlook() { saat.DuvarAyarla(kSimdi); }

  // A folder also gets an empty listing so that it can be walked into. An entry's time is kSimdi
  // minus once, and leaving once out makes its time unreadable.
  void Koy(const std::string& klasor, const std::string& ad, bool dizin,
           std::optional<system_clock::duration> once = std::nullopt) {
    const std::string yol = klasor + "/" + ad;
    klasorler[klasor].push_back({yol, ad, dizin});
    if (dizin) klasorler.try_emplace(yol);
    if (once) zamanlar[yol] = kSimdi - *once;
  }

  std::optional<std::string> AramaKoku() override { return kok; }
  // An unknown folder gives nullopt, which the walk skips.
  std::optional<std::vector<DizinGirdisi>> Listele(const std::string& k) override {
    gezilen.push_back(k);
    const auto it = klasorler.find(k);
    if (it == klasorler.end()) return std::nullopt;
    return it->second;
  }
  Beklenen<system_clock::time_point> DegisimZamani(const std::string& yol) override {
    const auto it = zamanlar.find(yol);
    if (it == zamanlar.end()) return Okunamadi();
    return it->second;
  }
};

TEST(OutlookAdresDefteri, BulunanlarVeGunler) {
  const struct {
    const char* ad;
    std::function<void(SahteOutlook&)> hazirla;
    std::optional<std::int64_t> gun;  // none: no "son_guncelleme_gun"
    bool var;
    const char* ozet;
  } durumlar[] = {
      {"Outlook klasoru yok", [](auto&) {}, std::nullopt, false, "Çevrimdışı adres defteri bulunamadı"},
      {"bos Offline Address Books", [](auto& o) { o.Koy("K", "offline ADDRESS books", true); },
       std::nullopt, true, "Çevrimdışı adres defteri dizini bulundu"},
      {"en yenisi 3 gun 23 saat once",
       [](auto& o) {
         // The days come from the newest .oab file anywhere in the tree: 3 days 23 hours floors to
         // 3, while the older 10-day file is ignored.
         o.Koy("K", "Offline Address Books", true);
         o.Koy("K/Offline Address Books", "a", true);
         o.Koy("K/Offline Address Books/a", "udetails.oab", false, 10 * 24h);
         o.Koy("K", "derin", true);
         o.Koy("K/derin", "x.oab", false, 3 * 24h + 23h);
       },
       3, true, "Çevrimdışı adres defteri bulundu"},
      {"buyuk harfli uzanti sayilir, .oab adli dizin sayilmaz",
       [](auto& o) {
         // A folder named .oab is not counted, but an upper-case .OAB file is; 49 hours floors to
         // 2 days.
         o.Koy("K", "klasor.oab", true);
         o.Koy("K", "DATA.OAB", false, 49h);
       },
       2, true, "Çevrimdışı adres defteri bulundu"},
      {"yalniz .oab adli dizin", [](auto& o) { o.Koy("K", "klasor.oab", true); }, std::nullopt, false,
       "Çevrimdışı adres defteri bulunamadı"},
      {"gelecekte degismis dosya", [](auto& o) { o.Koy("K", "a.oab", false, -5 * 24h); }, 0, true,
       "Çevrimdışı adres defteri bulundu"},
      {"bilgisi okunamayan dosya", [](auto& o) { o.Koy("K", "a.oab", false); }, std::nullopt, true,
       "Çevrimdışı adres defteri dizini bulundu"},
      {"okunamayan alt klasor atlanir",
       [](auto& o) {
         // Added without a listing of its own, so Listele fails for K/kilitli and the walk goes on
         // to z.oab (30 h, so 1 day).
         o.klasorler["K"].push_back({"K/kilitli", "kilitli", true});
         o.Koy("K", "z.oab", false, 30h);
       },
       1, true, "Çevrimdışı adres defteri bulundu"},
      {"adi .oab ile biten baska sey yok", [](auto& o) { o.Koy("K", "oab", false, 1h); }, std::nullopt, false,
       "Çevrimdışı adres defteri bulunamadı"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteOutlook o;
    d.hazirla(o);
    const auto s = outlookAdresDefteri(o, o.saat, KomutYap("outlook_adres_defteri"));
    EXPECT_TRUE(s.Ok);
    protokol::Harita beklenen{{"oab_var", d.var}};
    if (d.gun) beklenen["son_guncelleme_gun"] = *d.gun;
    EXPECT_EQ(s.Alanlar, beklenen);
    EXPECT_EQ(s.Ozet, d.ozet);
  }
}

// With no root nothing is walked, and the result carries only the error.
TEST(OutlookAdresDefteri, YerelUygulamaVerisiYoksaDesteklenmiyor) {
  SahteOutlook o;
  o.kok = std::nullopt;
  const auto s = outlookAdresDefteri(o, o.saat, KomutYap("outlook_adres_defteri"));
  EXPECT_FALSE(s.Ok);
  EXPECT_EQ(s.Hata, "desteklenmiyor");
  EXPECT_TRUE(s.Alanlar.empty());
  EXPECT_TRUE(s.Ozet.empty());
  EXPECT_TRUE(o.gezilen.empty());
}

// Entries are visited in name order whatever the order they were added in, each folder's contents
// right after the folder, and folders themselves are passed to the callback.
TEST(OutlookAdresDefteri, GezintiSozlukSirasiylaDerinlikOnce) {
  SahteOutlook o;
  o.Koy("K", "b", true);
  o.Koy("K", "a", true);
  o.Koy("K/a", "y", true);
  o.Koy("K/a", "x", false);
  std::vector<std::string> sira;
  klasorGez(o, "K", [&](const DizinGirdisi& g) { sira.push_back(g.yol); });
  EXPECT_EQ(sira, (std::vector<std::string>{"K/a", "K/a/x", "K/a/y", "K/b"}));
}

}  // namespace
}  // namespace yorvel::komut
