/*
 * Checks the audit log's hash chain: each record written through DenetimGunlugu carries the digest
 * of the one before it. ZinciriDogrula walks a store and reports the first break by sequence
 * number, list position and a reason text. A fixture writes five records one second apart into a
 * store in memory, and each tamper case starts again from a copy of them. Further tests check that
 * the hashed canonical content keeps field boundaries, and that invalid events and store failures
 * come back as errors rather than as records.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ortak/hata_eslesme.h"
#include "ortak/sahte_saat.h"
#include "relay/denetim/gunluk.h"

namespace yorvel::relay::denetim {
namespace {

class ZincirTest : public ::testing::Test {
 protected:
  // The log lives only inside SetUp; the records stay in depo, which the tests verify without it.
  // Sequences start at 1, and only the first record is written as the system operator.
  void SetUp() override {
    DenetimGunlugu gunluk(depo, saat);
    for (int i = 1; i <= 5; ++i) {
      DenetimOlayi o;
      o.operatorAdi = i == 1 ? kSistem : "ayse";
      o.adres = "10.0.0." + std::to_string(i);
      o.eylem = "komut";
      o.konu = "oturum-" + std::to_string(i);
      o.cihaz = "123456789";
      o.ayrintilar = {{"ad", "ekran"}, {"sonuc", "tamam"}};
      auto k = gunluk.Yaz(o);
      ASSERT_TAMAM(k);
      EXPECT_EQ(k->sira, static_cast<std::uint64_t>(i));
      saat->Ilerlet(std::chrono::seconds(1));
    }
  }
  std::vector<DenetimKaydi>& kayitlar() { return depo.Kayitlar(); }

  // The clock is shared with the log, so Ilerlet spaces records exactly one second apart, as
  // SaglamZincirDogrulanir checks.
  std::shared_ptr<test::SahteSaat> saat = std::make_shared<test::SahteSaat>();
  BellekDeposu depo;
};

// In a sound chain the first record's previous digest equals a default Ozet, and every later one
// equals the digest before it. An empty store verifies with a count of zero and no break.
TEST_F(ZincirTest, SaglamZincirDogrulanir) {
  auto d = ZinciriDogrula(depo);
  ASSERT_TAMAM(d);
  EXPECT_EQ(d->kayitSayisi, 5u);
  EXPECT_FALSE(d->kirilma) << d->kirilma->neden;
  EXPECT_EQ(d->sonOzet, kayitlar().back().ozet);
  EXPECT_EQ(kayitlar()[0].onceki, Ozet{});
  EXPECT_EQ(kayitlar()[1].onceki, kayitlar()[0].ozet);
  EXPECT_EQ(kayitlar()[1].zaman - kayitlar()[0].zaman, std::chrono::seconds(1));
  BellekDeposu bos;
  auto b = ZinciriDogrula(bos);
  ASSERT_TAMAM(b);
  EXPECT_EQ(b->kayitSayisi, 0u);
  EXPECT_FALSE(b->kirilma);
}

// Each case gives the sequence number (sira) and 1-based position (konum) to be flagged, and a
// word the reason must contain. Content changed without its digest is flagged at that record as
// 'içerik', and a changed digest alone as 'özet'. Recomputing the digest after a content change
// passes that record, so the break shows at the next record's link: 4, 'önceki'.
TEST_F(ZincirTest, IlkKirikKayitBulunur) {
  using Kayitlar = std::vector<DenetimKaydi>;
  const struct {
    const char* ad;
    std::function<void(Kayitlar&)> boz;
    std::uint64_t sira, konum;
    const char* neden;
  } durumlar[] = {
      {"konu değişti", [](Kayitlar& k) { k[2].konu = "baska"; }, 3, 3, "içerik"},
      {"ayrıntı değişti", [](Kayitlar& k) { k[2].ayrintilar["sonuc"] = "hata"; }, 3, 3, "içerik"},
      {"ayrıntı eklendi", [](Kayitlar& k) { k[2].ayrintilar["x"] = ""; }, 3, 3, "içerik"},
      {"zaman değişti", [](Kayitlar& k) { k[2].zaman += std::chrono::microseconds(1); }, 3, 3, "içerik"},
      {"operatör değişti", [](Kayitlar& k) { k[3].operatorAdi = kSistem; }, 4, 4, "içerik"},
      {"özet değişti", [](Kayitlar& k) { k[2].ozet[0] ^= 1; }, 3, 3, "özet"},
      {"içerik ve özeti birlikte değişti",
       [](Kayitlar& k) {
         k[2].konu = "baska";
         k[2].ozet = ZincirOzeti(k[2]);
       },
       4, 4, "önceki"},
      {"ortadaki silindi", [](Kayitlar& k) { k.erase(k.begin() + 2); }, 4, 3, "silinmiş"},
      {"ilk silindi", [](Kayitlar& k) { k.erase(k.begin()); }, 2, 1, "silinmiş"},
      {"iki kayıt yer değiştirdi", [](Kayitlar& k) { std::swap(k[1], k[2]); }, 3, 2, "yeri"},
      {"kayıt ikilendi", [](Kayitlar& k) { k.insert(k.begin() + 2, k[1]); }, 2, 3, "eklenmiş"},
      {"silinip numaralar kaydırıldı",
       [](Kayitlar& k) {
         // After record 3 is removed and the rest renumbered with fresh digests, sequence and
         // position agree again. Only the new third record's link to the second gives it away.
         k.erase(k.begin() + 2);
         for (std::size_t i = 2; i < k.size(); ++i) {
           k[i].sira = i + 1;
           k[i].ozet = ZincirOzeti(k[i]);
         }
       },
       3, 3, "önceki"},
  };
  const Kayitlar saglam = kayitlar();
  // In the deletion, swap and duplicate cases sira and konum differ. After erasing index 2,
  // position 3 holds sequence 4 ('silinmiş'). After inserting a copy of record 2, position 3 holds
  // sequence 2 again ('eklenmiş').
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    // The sound copy is restored before each tamper, so no case sees another's damage.
    kayitlar() = saglam;
    d.boz(kayitlar());
    auto sonuc = ZinciriDogrula(depo);
    ASSERT_TAMAM(sonuc);
    ASSERT_TRUE(sonuc->kirilma);
    EXPECT_EQ(sonuc->kirilma->sira, d.sira);
    EXPECT_EQ(sonuc->kirilma->konum, d.konum);
    EXPECT_NE(sonuc->kirilma->neden.find(d.neden), std::string::npos) << sonuc->kirilma->neden;
  }
}

TEST_F(ZincirTest, SondanSilmeSonOzetleGorulur) {
  // The chain alone cannot tell that its tail was cut; its last digest, kept elsewhere, can.
  const Ozet son = kayitlar().back().ozet;
  kayitlar().pop_back();
  auto d = ZinciriDogrula(depo);
  ASSERT_TAMAM(d);
  EXPECT_FALSE(d->kirilma);
  // sonOzet is now record 4's digest, which differs from the saved digest of record 5.
  EXPECT_NE(d->sonOzet, son);
}

// Moving characters from subject to device, from a detail's key to its value, or past a NUL in the
// address must each change the canonical content; otherwise two different records would hash
// alike.
TEST(Kayit, KanonikIcerikBelirsizDegil) {
  DenetimKaydi a, b;
  a.konu = "ab";
  b.konu = "a";
  b.cihaz = "b";
  EXPECT_NE(KanonikIcerik(a), KanonikIcerik(b));
  DenetimKaydi c, e;
  c.ayrintilar = {{"a", "bc"}};
  e.ayrintilar = {{"ab", "c"}};
  EXPECT_NE(KanonikIcerik(c), KanonikIcerik(e));
  DenetimKaydi f, g;
  f.adres = std::string("a\0b", 3);
  g.adres = "a";
  EXPECT_NE(KanonikIcerik(f), KanonikIcerik(g));
}

// A store whose append and read always fail, while Son reports no records.
class BozukDepo final : public DenetimDeposu {
 public:
  Hata Ekle(const DenetimKaydi&) override { return Hata::Yeni("disk dolu"); }
  Beklenen<std::optional<DenetimKaydi>> Son() const override { return std::optional<DenetimKaydi>(); }
  Hata Oku(const KayitIsleyici&) const override { return Hata::Yeni("okunamadı"); }
};

// Events with no action or no operator, or with invalid UTF-8 in the subject or a detail, are
// refused and the store stays empty. A failing store's errors come back from both Yaz and
// ZinciriDogrula.
TEST(Gunluk, GecersizOlayVeDepoHatasiDegerOlarakDoner) {
  auto saat = std::make_shared<test::SahteSaat>();
  BellekDeposu depo;
  DenetimGunlugu gunluk(depo, saat);
  const struct {
    const char* ad;
    DenetimOlayi olay;
  } durumlar[] = {
      {"eylem boş", {kSistem, "", "", "k", "", {}}},
      {"operatör boş", {"", "", "giris", "k", "", {}}},
      {"UTF-8 olmayan konu", {kSistem, "", "giris", "\xff", "", {}}},
      {"UTF-8 olmayan ayrıntı", {kSistem, "", "giris", "", "", {{"a", "\xc3"}}}},
  };
  for (const auto& d : durumlar) EXPECT_HATALI(gunluk.Yaz(d.olay)) << d.ad;
  EXPECT_TRUE(depo.Kayitlar().empty());

  BozukDepo bozuk;
  DenetimGunlugu g2(bozuk, saat);
  EXPECT_HATALI(g2.Yaz({kSistem, "", "giris", "", "", {}}));
  EXPECT_HATALI(ZinciriDogrula(bozuk));
}

}  // namespace
}  // namespace yorvel::relay::denetim
