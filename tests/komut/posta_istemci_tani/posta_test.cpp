/*
 * These tests check postaIstemciTani against SahtePosta, a scripted reader that returns preset
 * probe results and records which classic-Outlook slots were asked. Each table row sets a few
 * probes, then checks the derived install type, the six result fields and the one-line summary.
 * The cases show how found, absent and unreadable probes combine for the install type, profiles,
 * mailto handler and OST cache. A final combined case checks the exact field map and how far the
 * classic search went. The second test checks the pure classifiers PostaIstemciSozcugu and
 * OstDosyasiMi on their own.
 */
#include "komut/posta_istemci_tani/posta.h"

#include <gtest/gtest.h>

#include <functional>

#include "sahte.h"

namespace yorvel::komut {
namespace {

using test::KomutYap;

// Arrays and members start value-initialised, so a slot that a case leaves alone reads as absent
// and readable.
struct SahtePosta final : PostaOkuyucu {
  PostaYoklama klasik[kKlasikOutlookAnahtari] = {};
  PostaYoklama klasor, anahtar;
  PostaSayi profil[kPostaProfilAnahtari] = {};
  PostaMetin mailto;
  PostaSayi ost;
  std::vector<int> sorulanKlasik;

  // Records each slot index in call order, so a test can see where the classic search stopped.
  PostaYoklama KlasikOutlook(int sira) override {
    sorulanKlasik.push_back(sira);
    return klasik[sira];
  }
  PostaYoklama YeniOutlookKlasoru() override { return klasor; }
  PostaYoklama YeniOutlookAnahtari() override { return anahtar; }
  PostaSayi ProfilSayisi(int sira) override { return profil[sira]; }
  PostaMetin MailtoIsleyicisi() override { return mailto; }
  PostaSayi OstToplamBayt() override { return ost; }
};

// kVar marks a probe as found; kOkunamaz marks it as failed to read.
constexpr PostaYoklama kVar{true, false}, kOkunamaz{false, true};

TEST(PostaIstemciTani, TurlerProfillerOnbellek) {
  const struct {
    const char* ad;
    std::function<void(SahtePosta&)> hazirla;
    const char* tur;
    std::string ozet;
  } durumlar[] = {
      {"hepsi yok", [](SahtePosta&) {}, "yok",
       "Posta istemcisi: Outlook bulunamadı · profil: 0 · mailto: yok · OST: 0 MB"},
      {"makine anahtari ve paket klasoru",
       [](SahtePosta& p) {
         // A classic key together with the package folder yields "ikisi".
         p.klasik[0] = kVar;
         p.klasor = kVar;
       },
       "ikisi", "Posta istemcisi: klasik + yeni Outlook · profil: 0 · mailto: yok · OST: 0 MB"},
      {"yalniz olk.exe anahtari", [](SahtePosta& p) { p.anahtar = kVar; }, "yeni",
       "Posta istemcisi: yeni Outlook · profil: 0 · mailto: yok · OST: 0 MB"},
      {"ilk klasik anahtar okunamaz", [](SahtePosta& p) { p.klasik[0] = kOkunamaz; }, "bilinmiyor",
       "Posta istemcisi: Outlook kurulumu okunamadı · profil: 0 · mailto: yok · OST: 0 MB"},
      {"klasik bulununca arama durur",
       [](SahtePosta& p) {
         // Slot 1 is found, so the unreadable slot 2 does not turn the type into "bilinmiyor".
         p.klasik[1] = kVar;
         p.klasik[2] = kOkunamaz;
       },
       "klasik", "Posta istemcisi: klasik Outlook · profil: 0 · mailto: yok · OST: 0 MB"},
      {"klasor okunamaz, anahtar yok", [](SahtePosta& p) { p.klasor = kOkunamaz; }, "bilinmiyor",
       "Posta istemcisi: Outlook kurulumu okunamadı · profil: 0 · mailto: yok · OST: 0 MB"},
      {"klasor okunamaz ama anahtar var",
       [](SahtePosta& p) {
         // A positive key outweighs an unreadable folder, so the type is "yeni" and not
         // "bilinmiyor".
         p.klasor = kOkunamaz;
         p.anahtar = kVar;
       },
       "yeni", "Posta istemcisi: yeni Outlook · profil: 0 · mailto: yok · OST: 0 MB"},
      {"profillerin en buyugu, biri okunamaz",
       [](SahtePosta& p) {
         // The reported count is the largest of 2, 0 and 3, which is 3. The unreadable slot 2 adds
         // "(kısmen okunamadı)" to the summary.
         p.profil[0] = {2, false};
         p.profil[2] = {0, true};
         p.profil[3] = {3, false};
       },
       "yok", "Posta istemcisi: Outlook bulunamadı · profil: 3 (kısmen okunamadı) · mailto: yok · OST: 0 MB"},
      {"OST toplami asagi yuvarlanir, mailto okunamaz",
       [](SahtePosta& p) {
         // The total is 1000 MiB plus 524287 bytes and is shown as 1000 MB. An unreadable mailto
         // reads "bilinmiyor" even with empty text.
         p.ost = {700ull * 1048576 + 300ull * 1048576 + 524288 - 1, false};
         p.mailto = {"", true};
       },
       "yok", "Posta istemcisi: Outlook bulunamadı · profil: 0 · mailto: bilinmiyor · OST: 1000 MB"},
      {"OST okunamaz", [](SahtePosta& p) { p.ost = {0, true}; }, "yok",
       "Posta istemcisi: Outlook bulunamadı · profil: 0 · mailto: yok · OST: 0 MB (okunamadı)"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahtePosta p;
    d.hazirla(p);
    const auto s = postaIstemciTani(p, KomutYap("posta_istemci_tani"));
    EXPECT_TRUE(s.Ok);
    EXPECT_EQ(s.Alanlar.at("outlook_turu"), protokol::Deger(d.tur));
    // Every case yields exactly six fields, whichever probes are set.
    EXPECT_EQ(s.Alanlar.size(), 6u);
    EXPECT_EQ(s.Ozet, d.ozet);
  }

  SahtePosta p;
  // Slot 0 is unreadable and slot 1 is found. The asked slots {0, 1} show that an unreadable slot
  // does not stop the search, while a found one does.
  p.klasik[0] = kOkunamaz;
  p.klasik[1] = kVar;
  // Exactly 5 MiB gives onbellek_mb 5.
  p.ost = {5ull << 20, false};
  p.profil[1] = {0, true};
  // A ProgId beginning with "Outlook.URL.mailto" is classified as the classic client.
  p.mailto = {"Outlook.URL.mailto.15", false};
  const auto s = postaIstemciTani(p, KomutYap("posta_istemci_tani"));
  EXPECT_EQ(p.sorulanKlasik, (std::vector<int>{0, 1}));
  EXPECT_EQ(s.Alanlar, (protokol::Harita{{"outlook_turu", "klasik"}, {"profil_sayisi", 0},
                                         {"profil_bilinmiyor", true}, {"varsayilan_istemci", "klasik"},
                                         {"onbellek_mb", 5}, {"onbellek_bilinmiyor", false}}));
}

TEST(PostaIstemciTani, IstemciSozcugu) {
  const struct {
    const char* isleyici;
    const char* sozcuk;
  } durumlar[] = {
      {"", "yok"},
      {"  \t", "yok"},
      {"OUTLOOK.URL.MAILTO.15", "klasik"},
      {"Outlook.exe", "klasik"},
      {"outlook.mailto", "klasik"},
      {"olk.mailto", "yeni"},
      {" OLK ", "yeni"},
      {"olkx", "diger"},
      {"AppX1234_microsoft.outlookforwindows", "yeni"},
      {"Thunderbird.Url.mailto", "thunderbird"},
      {"thunderbird.desktop", "thunderbird"},
      {"org.mozilla.Thunderbird.desktop", "thunderbird"},
      {"ChromeHTML", "diger"},
      {"outlook", "diger"},
  };
  // The table shows case and surrounding whitespace being ignored, and empty or blank text giving
  // "yok". "olk" and "outlookforwindows" names give "yeni". A bare "outlook" or "olkx" falls to
  // "diger".
  for (const auto& d : durumlar) EXPECT_EQ(PostaIstemciSozcugu(d.isleyici), d.sozcuk) << d.isleyici;

  // Only a lower-case ".ost" ending counts, even when nothing comes before it. "x.OST" and
  // "x.ost.tmp" do not.
  EXPECT_TRUE(OstDosyasiMi("ayse@ornek.com.ost"));
  EXPECT_TRUE(OstDosyasiMi(".ost"));
  EXPECT_FALSE(OstDosyasiMi("x.OST"));
  EXPECT_FALSE(OstDosyasiMi("x.ost.tmp"));
}

}  // namespace
}  // namespace yorvel::komut
