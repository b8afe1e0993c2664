/*
 * Tests kaynakKullanimi with a scripted reader. It checks how memory load and start-up count
 * choose the reason and fill the eight fields, the summary line, and the processor percentage from
 * two samples, including a cancel during the wait between them. It also tests the /proc/meminfo
 * and /proc/stat parsers and the Windows start-up count.
 */
#include "komut/kaynak_kullanimi/kaynak.h"

#include <gtest/gtest.h>

#include "sahte.h"

namespace yorvel::komut {
namespace {

using test::KomutYap;
using test::Okunamadi;

// By default it reports 57% of 16 GiB, two processor samples and 9 entries. Islemci hands out the
// samples in order and fails once they run out. sira counts the samples taken.
struct SahteKaynak final : KaynakOkuyucu {
  Beklenen<BellekOkumasi> bellek = BellekOkumasi{57, 16ull << 30};
  std::vector<Beklenen<IslemciSureleri>> ornekler{IslemciSureleri{100, 300, 100},
                                                         IslemciSureleri{188, 400, 100}};
  Beklenen<std::int64_t> baslangic = std::int64_t{9};
  std::size_t sira = 0;

  Beklenen<BellekOkumasi> Bellek() override { return bellek; }
  Beklenen<IslemciSureleri> Islemci() override {
    return sira < ornekler.size() ? ornekler[sira++] : Beklenen<IslemciSureleri>(Okunamadi());
  }
  Beklenen<std::int64_t> BaslangicSayisi() override { return baslangic; }
};

TEST(KaynakKullanimi, NedenVeAlanlar) {
  constexpr std::uint64_t GiB = 1ull << 30, MiB = 1ull << 20;
  // The cases in this table show the rules. 85% is bellek_kritik even with 40 entries, so memory
  // is checked first. Twelve entries is baslangic_kalabalik, eleven is normal, and unread memory
  // with too few entries is bilinmiyor. A total of 0 counts as unread, and a load over 100 gives a
  // percentage of 0 while memory still counts as read. GiB are rounded half up: 7.39 gives 7 and
  // 7.5 gives 8.
  const struct {
    const char* ad;
    Beklenen<BellekOkumasi> bellek;
    Beklenen<std::int64_t> baslangic;
    const char* neden;
    std::int64_t yuzde, gb;
    bool bellekOkundu;
  } durumlar[] = {
      {"bellek once gelir", BellekOkumasi{85, 16 * GiB}, std::int64_t{40}, "bellek_kritik", 85, 16, true},
      {"84 ve 12", BellekOkumasi{84, 16 * GiB - 5 * MiB}, std::int64_t{12}, "baslangic_kalabalik", 84, 16, true},
      {"84 ve 11", BellekOkumasi{84, 7 * GiB + 400 * MiB}, std::int64_t{11}, "normal", 84, 7, true},
      {"7.5 GiB yukari yuvarlanir", BellekOkumasi{10, 7 * GiB + 512 * MiB}, std::int64_t{0}, "normal", 10, 8, true},
      {"bellek yok, 15 giris", Okunamadi(), std::int64_t{15}, "baslangic_kalabalik", 0, 0, false},
      {"bellek yok, 5 giris", Okunamadi(), std::int64_t{5}, "bilinmiyor", 0, 0, false},
      {"toplam sifir okunmamis sayilir", BellekOkumasi{50, 0}, Okunamadi(), "bilinmiyor", 0, 0, false},
      {"100 ustu yuk", BellekOkumasi{101, 8 * GiB}, Okunamadi(), "normal", 0, 8, true},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    // Each case gets a new reader, so sira and the processor samples start over.
    SahteKaynak o;
    o.bellek = d.bellek;
    o.baslangic = d.baslangic;
    const auto s = kaynakKullanimi(o, Baglam::Arka(), KomutYap("kaynak_kullanimi"), std::chrono::milliseconds(0));
    EXPECT_TRUE(s.Ok);
    EXPECT_EQ(s.Alanlar.at("neden"), protokol::Deger(d.neden));
    EXPECT_EQ(s.Alanlar.at("bellek_yuzde"), protokol::Deger(d.yuzde));
    EXPECT_EQ(s.Alanlar.at("ram_gb"), protokol::Deger(d.gb));
    EXPECT_EQ(s.Alanlar.at("bellek_okundu"), protokol::Deger(d.bellekOkundu));
    EXPECT_EQ(s.Alanlar.at("baslangic_okundu"), protokol::Deger(d.baslangic.Tamam()));
    // An unread start-up count is reported as 0, with baslangic_okundu false.
    EXPECT_EQ(s.Alanlar.at("baslangic_sayisi"), protokol::Deger(d.baslangic ? *d.baslangic : 0));
    // All eight fields are present even when readings fail.
    EXPECT_EQ(s.Alanlar.size(), 8u);
  }
}

TEST(KaynakKullanimi, OzetVeIslemci) {
  SahteKaynak o;  // 57 %, 16 GiB, processor 88 of 100 idle → 12 %, 9 entries
  auto s = kaynakKullanimi(o, Baglam::Arka(), KomutYap("kaynak_kullanimi"), std::chrono::milliseconds(1));
  // The summary is built from the defaults: reason, memory %57 and 16 GB, cpu %12 and 9 entries.
  EXPECT_EQ(s.Ozet, "kaynak kullanımı: normal · bellek %57 (16 GB) · cpu %12 · başlangıç 9");
  EXPECT_EQ(s.Alanlar.at("cpu_okundu"), protokol::Deger(true));

  // The context ends during the wait: no second sample, the rest still reported.
  SahteKaynak kesilen;
  // The context is cancelled before the call, so the wait between samples ends at once. This call
  // uses the default wait.
  auto [b, iptal] = Baglam::Iptalli(Baglam::Arka());
  iptal();
  s = kaynakKullanimi(kesilen, b, KomutYap("kaynak_kullanimi"));
  EXPECT_EQ(kesilen.sira, 1u);
  EXPECT_EQ(s.Alanlar.at("cpu_okundu"), protokol::Deger(false));
  EXPECT_EQ(s.Alanlar.at("cpu_yuzde"), protokol::Deger(std::int64_t{0}));
  EXPECT_EQ(s.Alanlar.at("bellek_okundu"), protokol::Deger(true));

  const struct {
    IslemciSureleri once, sonra;
    std::optional<std::int64_t> yuzde;
  } ornekler[] = {
      {{0, 0, 0}, {50, 80, 20}, 50},
      {{0, 0, 0}, {0, 0, 0}, std::nullopt},       // no time passed
      {{0, 0, 0}, {120, 80, 20}, std::nullopt},   // more idle than total
      {{0, 0, 0}, {0, 60, 40}, 100},
      {{0, 0, 0}, {1, 2, 1}, 66},                 // whole-number division
      {{10, UINT64_MAX - 5, 0}, {20, 14, 0}, 50}, // counters wrap
  };
  // nullopt comes back when the total did not grow or idle grew more than the total. The
  // differences are taken in unsigned 64-bit arithmetic, so a wrapped counter still works: 14 -
  // (UINT64_MAX - 5) = 20, and idle 10 of 20 gives 50.
  for (const auto& d : ornekler) EXPECT_EQ(IslemciYuzdesi(d.once, d.sonra), d.yuzde);
}

TEST(KaynakKullanimi, LinuxKaynaklariniCozumle) {
  // 8159230 of 16318460 kB available is exactly half, so the load is 50. The total is the MemTotal
  // kB times 1024.
  const auto b = MeminfoBellek("MemTotal:       16318460 kB\nMemFree:  100 kB\nMemAvailable:    8159230 kB\n");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->yuk, 50u);
  EXPECT_EQ(b->toplamBayt, 16318460ull * 1024);
  // MemAvailable missing, available above total and a total of 0 all fail.
  EXPECT_FALSE(MeminfoBellek("MemTotal: 100 kB\nMemFree: 50 kB\n"));  // no MemAvailable
  EXPECT_FALSE(MeminfoBellek("MemTotal: 100 kB\nMemAvailable: 150 kB\n"));
  EXPECT_FALSE(MeminfoBellek("MemTotal: 0 kB\nMemAvailable: 0 kB\n"));

  // Only the aggregate "cpu " line is read. Idle is idle plus iowait, 400 + 5. User is user plus
  // nice, 10 + 2. The kernel figure is system, irq, softirq and steal plus that idle. The guest
  // fields 90 and 9 are not used.
  const auto s = ProcStatIslemci("cpu  10 2 30 400 5 6 7 8 90 9\ncpu0 1 1 1 1\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->bos, 405u);
  EXPECT_EQ(s->kullanici, 12u);
  EXPECT_EQ(s->cekirdek, 30u + 6 + 7 + 8 + 405);
  // Four numbers are enough. A per-core line such as "cpu0" or a non-number field is rejected.
  EXPECT_TRUE(ProcStatIslemci("cpu 1 2 3 4\n"));
  EXPECT_FALSE(ProcStatIslemci("cpu0 1 2 3 4\n"));
  EXPECT_FALSE(ProcStatIslemci("cpu 1 2 x\n"));
}

TEST(KaynakKullanimi, WindowsBaslangicSayimi) {
  EXPECT_TRUE(BaslangicOnayiKapali({0x02, 0, 0}));
  EXPECT_TRUE(BaslangicOnayiKapali({0x06}));
  EXPECT_FALSE(BaslangicOnayiKapali({0x03}));
  EXPECT_FALSE(BaslangicOnayiKapali({0x07}));
  // No bytes at all does not count as disabled.
  EXPECT_FALSE(BaslangicOnayiKapali({}));

  WindowsBaslangicKaynaklari k;
  // With no source read at all the count fails rather than giving 0.
  EXPECT_FALSE(WindowsBaslangicSay(k));
  // Disabled names match after trimming, so " updater " turns off "updater". Blank Run names and
  // desktop.ini are not counted.
  k.kapali = {" updater ", "kisayol.lnk"};
  k.calistirAdlari = {{"updater", "  ", "", "onedrive"}, {"onedrive", " teams "}};
  k.klasorDosyalari = {{"desktop.ini", "kisayol.lnk", "baska.lnk", " bosluklu.lnk"}};
  EXPECT_EQ(*WindowsBaslangicSay(k), 5);  // onedrive twice, teams, baska, " bosluklu"
  k.calistirAdlari.clear();
  k.klasorDosyalari = {{}};
  // One folder read as empty is a successful read, so the count is 0, not a failure.
  EXPECT_EQ(*WindowsBaslangicSay(k), 0);  // an empty folder was read
}

}  // namespace
}  // namespace yorvel::komut
