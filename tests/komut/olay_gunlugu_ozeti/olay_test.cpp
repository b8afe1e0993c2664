/*
 * Exercises olayGunluguOzeti against an in-memory event source, in which one fake object acts as
 * both the reader and the opened log. Each query kind maps to a list of events, newest first,
 * which a stream hands out in batches. Every fetch advances a shared fake clock and records
 * whether it asked for a time. Calistir sets the wall clock to kSimdi and runs the command. The
 * tests then compare the counts, the hours since the latest event, the reading state and the
 * summary text, and also check which fetches wanted a time, how the time budget cuts counting
 * short, the log failing to open, and the text and time helpers.
 */
#include "komut/olay_gunlugu_ozeti/olay.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

#include "sahte.h"

namespace yorvel::komut {
namespace {

using namespace std::chrono_literals;
using protokol::Harita;
using test::KomutYap;

// Fixed wall-clock instant against which every event time is built, so the results do not depend
// on the real clock.
const OlayAni kSimdi = OlayAni(std::chrono::sys_days(std::chrono::year(2026) / 3 / 14)) + 9h;

// One query's events, newest first; an event without a time is one whose time cannot be read.
struct SahteSorgu {
  // When false, Sorgula fails for this query, which the command reports as an unknown count.
  bool acilir = true;
  std::vector<std::optional<OlayAni>> olaylar;
};

// One clock is shared by the fake and every stream it opens; partiSuresi is added before each
// fetch to make fetches slow enough to use up the time budget.
struct SahteOlaySaati {
  yorvel::test::SahteSaat saat;
  std::chrono::milliseconds partiSuresi{0};  // time each fetch takes
};

class SahteAkis final : public OlayAkisi {
 public:
  SahteAkis(const SahteSorgu& s, SahteOlaySaati& saat, std::vector<bool>& zamanIstekleri)
      : s_(s), saat_(saat), istekler_(zamanIstekleri) {}
  // Advances the clock, logs the flag, then takes up to enCok events from sira_ onward. When a
  // time is wanted, it reports the first readable time in the batch: for {none, 4 h 1 min ago, 9 h
  // ago} that is the second event, which gives 4 hours. A call after the last event returns a
  // batch with no events.
  OlayParti Sonraki(std::size_t enCok, bool zamanIste) override {
    saat_.saat.Ilerlet(saat_.partiSuresi);
    istekler_.push_back(zamanIste);
    OlayParti p;
    for (; p.sayi < enCok && sira_ < s_.olaylar.size(); ++p.sayi, ++sira_) {
      if (zamanIste && !p.zaman) p.zaman = s_.olaylar[sira_];
    }
    return p;
  }

 private:
  // Refers into SahteOlay's map, whose elements keep their address, so the stream is valid only
  // while that SahteOlay lives.
  const SahteSorgu& s_;
  SahteOlaySaati& saat_;
  std::vector<bool>& istekler_;
  std::size_t sira_ = 0;
};

// Ac returns a Vekil that forwards Sorgula back to this object, so the opened log owns nothing and
// must not outlive it.
struct SahteOlay final : OlayOkuyucu, OlayGunlugu {
  bool acilir = true;
  // A query with no entry here is added by operator[] in Sorgula as a default SahteSorgu, which
  // opens and has no events.
  std::map<OlaySorgusu, SahteSorgu> sorgular;
  SahteOlaySaati saat;
  std::vector<std::pair<OlaySorgusu, bool>> sorulanlar;  // query and whether a time was wanted
  std::vector<bool> zamanIstekleri;                     // per fetch

  std::string KaynakAdi() override { return "sahte kaynak"; }
  // When acilir is false, nothing is queried and every count stays unknown.
  Beklenen<std::unique_ptr<OlayGunlugu>> Ac(OlayAni) override {
    if (!acilir) return test::Okunamadi();
    return std::unique_ptr<OlayGunlugu>(new Vekil(*this));
  }
  Beklenen<std::unique_ptr<OlayAkisi>> Sorgula(OlaySorgusu sorgu, bool zamanOku) override {
    sorulanlar.emplace_back(sorgu, zamanOku);
    const auto& s = sorgular[sorgu];
    if (!s.acilir) return test::Okunamadi();
    return std::unique_ptr<OlayAkisi>(new SahteAkis(s, saat, zamanIstekleri));
  }

  protokol::Sonuc Calistir() {
    saat.saat.DuvarAyarla(kSimdi);
    return olayGunluguOzeti(*this, saat.saat, KomutYap("olay_gunlugu_ozeti"));
  }

 private:
  struct Vekil final : OlayGunlugu {
    explicit Vekil(SahteOlay& o) : o_(o) {}
    Beklenen<std::unique_ptr<OlayAkisi>> Sorgula(OlaySorgusu s, bool z) override { return o_.Sorgula(s, z); }
    SahteOlay& o_;
  };
};

std::vector<std::optional<OlayAni>> once(std::initializer_list<std::chrono::minutes> sureler) {
  std::vector<std::optional<OlayAni>> v;
  for (const auto d : sureler) v.push_back(kSimdi - d);
  return v;
}

std::vector<std::optional<OlayAni>> tane(std::size_t n) { return std::vector<std::optional<OlayAni>>(n, kSimdi - 1h); }

// Builds the expected fields: -1 in a count means it could not be read, and -1 in son means no
// timed event was found.
Harita alanlar(std::int64_t mavi, std::int64_t beklenmedik, std::int64_t planli, std::int64_t son,
               const char* durum) {
  return {{"pencere_saat", 72},          {"mavi_ekran_sayi", mavi},
          {"beklenmedik_kapanma_sayi", beklenmedik}, {"planli_kapanma_sayi", planli},
          {"son_olay_saat_once", son},   {"durum", durum}};
}

TEST(OlayGunluguOzeti, SayimlarSonOlayVeDurum) {
  using M = OlaySorgusu;
  const SahteSorgu kapali{false, {}};
  // Each row sets up the queries and gives the expected fields and, optionally, the summary. The
  // latest event comes only from the first two queries: 359 min gives 5 hours, a future event
  // gives 0, and planned shutdowns give none. A failed fourth query gives "kismi", while the first
  // three failing gives "bilinmiyor". In batches of 32, counting stops after the batch that passes
  // 2000, so 63 × 32 = 2016, while exactly 2000 stays 2000.
  const struct {
    const char* ad;
    std::map<OlaySorgusu, SahteSorgu> sorgular;
    Harita alanlar;
    const char* ozet;
  } durumlar[] = {
      {"hic olay yok", {}, alanlar(0, 0, 0, -1, "okundu"),
       "Son 72 saat — mavi ekran: 0 · beklenmedik kapanma: 0 · planlı kapanma: 0 · kritik/hata olayı: 0 · "
       "son olay: yok · okuma: okundu"},
      {"dorduncu acilamaz", {{M::KritikHata, kapali}}, alanlar(0, 0, 0, -1, "kismi"),
       "Son 72 saat — mavi ekran: 0 · beklenmedik kapanma: 0 · planlı kapanma: 0 · kritik/hata olayı: "
       "bilinmiyor · son olay: yok · okuma: kismi"},
      {"ilk uc acilamaz", {{M::MaviEkran, kapali}, {M::BeklenmedikKapanma, kapali}, {M::PlanliKapanma, kapali},
        {M::KritikHata, {true, tane(4)}}},
       alanlar(-1, -1, -1, -1, "bilinmiyor"),
       "Son 72 saat — mavi ekran: bilinmiyor · beklenmedik kapanma: bilinmiyor · planlı kapanma: "
       "bilinmiyor · kritik/hata olayı: 4 · son olay: yok · okuma: bilinmiyor"},
      {"yalniz ikincide olay, 5 sa 59 dk once", {{M::BeklenmedikKapanma, {true, once({359min, 600min})}}},
       alanlar(0, 2, 0, 5, "okundu"),
       "Son 72 saat — mavi ekran: 0 · beklenmedik kapanma: 2 · planlı kapanma: 0 · kritik/hata olayı: 0 · "
       "son olay: 5 saat önce · okuma: okundu"},
      {"mavi ekran 10 sa, kapanma 3 sa once",
       {{M::MaviEkran, {true, once({600min})}}, {M::BeklenmedikKapanma, {true, once({180min})}},
        {M::KritikHata, {true, tane(7)}}},
       alanlar(1, 1, 0, 3, "okundu"),
       "Son 72 saat — mavi ekran: 1 · beklenmedik kapanma: 1 · planlı kapanma: 0 · kritik/hata olayı: 7 · "
       "son olay: 3 saat önce · okuma: okundu"},
      {"mavi ekran daha yeni", {{M::MaviEkran, {true, once({61min})}}, {M::BeklenmedikKapanma, {true, once({180min})}}},
       alanlar(1, 1, 0, 1, "okundu"), nullptr},
      {"planli kapanma son olay sayilmaz", {{M::PlanliKapanma, {true, once({30min})}}},
       alanlar(0, 0, 1, -1, "okundu"), nullptr},
      {"gelecekteki olay", {{M::MaviEkran, {true, once({-120min})}}}, alanlar(1, 0, 0, 0, "okundu"), nullptr},
      {"zamani okunamayan olay sayilir, sonrakinin zamani alinir",
       {{M::MaviEkran, {true, {std::nullopt, kSimdi - 4h - 1min, kSimdi - 9h}}}},
       alanlar(3, 0, 0, 4, "okundu"), nullptr},
      {"hicbir zamani okunamaz", {{M::MaviEkran, {true, {std::nullopt, std::nullopt}}}},
       alanlar(2, 0, 0, -1, "okundu"), nullptr},
      {"acilamayan ikincinin zamani yok", {{M::BeklenmedikKapanma, kapali}, {M::MaviEkran, {true, once({600min})}}},
       alanlar(1, -1, 0, 10, "kismi"), nullptr},
      {"sinir: 2000'i gecen parti tam sayilir", {{M::MaviEkran, {true, tane(5000)}}, {M::KritikHata, {true, tane(2000)}}},
       alanlar(2016, 0, 0, 1, "okundu"),
       "Son 72 saat — mavi ekran: 2016 · beklenmedik kapanma: 0 · planlı kapanma: 0 · kritik/hata olayı: 2000 · "
       "son olay: 1 saat önce · okuma: okundu"},
  };
  // Each case gets a fresh fake, so the records of queries asked do not carry over between rows.
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteOlay o;
    o.sorgular = d.sorgular;
    const auto s = o.Calistir();
    EXPECT_TRUE(s.Ok);
    EXPECT_EQ(s.Alanlar, d.alanlar);
    if (d.ozet != nullptr) {
      EXPECT_EQ(s.Ozet, d.ozet);
    }
    // The four queries in order, times wanted only for the first two.
    EXPECT_EQ(o.sorulanlar, (std::vector<std::pair<OlaySorgusu, bool>>{
                                {M::MaviEkran, true}, {M::BeklenmedikKapanma, true},
                                {M::PlanliKapanma, false}, {M::KritikHata, false}}));
  }
}

// The fourth query's 40 events take three fetches (32, 8 and the empty one), which is why nine
// flags are expected in all.
TEST(OlayGunluguOzeti, ZamanBulununcaArtikIstenmez) {
  SahteOlay o;
  o.sorgular[OlaySorgusu::MaviEkran] = {true, tane(70)};
  o.sorgular[OlaySorgusu::KritikHata] = {true, tane(40)};
  o.Calistir();
  // Query 1: three fetches (32, 32, 6) and the empty one; only the first wants a time. Query 2: one
  // empty fetch that still wants one. Queries 3 and 4 never want one.
  EXPECT_EQ(o.zamanIstekleri, (std::vector<bool>{true, false, false, false, true, false, false, false, false}));
}

// Three full batches are counted (3 × 32 = 96); the queries after them report 0 rather than
// unknown, and the state stays "okundu".
TEST(OlayGunluguOzeti, SureDoluncaSayilanKalirSonrakilerSifir) {
  SahteOlay o;
  o.saat.partiSuresi = 7s;  // fetches end at 7, 14, 21 s: the fourth starts after the 20 s budget
  o.sorgular[OlaySorgusu::MaviEkran] = {true, tane(1000)};
  o.sorgular[OlaySorgusu::BeklenmedikKapanma] = {true, tane(5)};
  o.sorgular[OlaySorgusu::KritikHata] = {true, tane(5)};
  const auto s = o.Calistir();
  EXPECT_EQ(s.Alanlar, alanlar(96, 0, 0, 1, "okundu"));
  EXPECT_EQ(s.Ozet,
            "Son 72 saat — mavi ekran: 96 · beklenmedik kapanma: 0 · planlı kapanma: 0 · kritik/hata olayı: 0 "
            "· son olay: 1 saat önce · okuma: okundu");
}

// The summary names the source through KaynakAdi.
TEST(OlayGunluguOzeti, GunlukKullanilamazsa) {
  SahteOlay o;
  o.acilir = false;
  const auto s = o.Calistir();
  EXPECT_TRUE(s.Ok);
  EXPECT_EQ(s.Alanlar, alanlar(-1, -1, -1, -1, "bilinmiyor"));
  EXPECT_EQ(s.Ozet, "Olay günlüğü arayüzü kullanılamadı (sahte kaynak okunamadı)");
  EXPECT_TRUE(o.sorulanlar.empty());
}

// The count 116444736000000000 of 100 ns ticks maps to the zero OlayAni, and 10'000'000 × 3600
// ticks are one hour, so the 5 extra ticks are 500 ns. Zero and the largest value give no time at
// all.
TEST(OlayGunluguOzeti, MetinlerVeDosyaZamani) {
  EXPECT_EQ(wtOlaySayiMetin(-1), "bilinmiyor");
  EXPECT_EQ(wtOlaySayiMetin(0), "0");
  EXPECT_EQ(wtOlaySonMetin(-1), "yok");
  EXPECT_EQ(wtOlaySonMetin(0), "0 saat önce");
  EXPECT_EQ(DosyaZamaniAn(116444736000000000ULL), OlayAni{});
  EXPECT_EQ(DosyaZamaniAn(116444736000000000ULL + 10'000'000ULL * 3600 + 5), OlayAni{} + 1h + 500ns);
  EXPECT_EQ(DosyaZamaniAn(0), std::nullopt);
  EXPECT_EQ(DosyaZamaniAn(UINT64_MAX), std::nullopt);
}

}  // namespace
}  // namespace yorvel::komut
