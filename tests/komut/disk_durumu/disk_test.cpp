#include "komut/disk_durumu/disk.h"

#include <gtest/gtest.h>

#include <map>

#include "sahte.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

using test::KomutYap;
using test::Okunamadi;
using protokol::Harita;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct SahteDisk final : DiskOkuyucu {
  std::vector<std::string> suruculer;
  std::map<std::string, Beklenen<SurucuAlani>> alanlar;
  std::string sistemOrtami;  // the SystemDrive value

  std::vector<std::string> SabitSurucular() override { return suruculer; }
  Beklenen<SurucuAlani> SurucuAlan(const std::string& s) override {
    const auto it = alanlar.find(s);
    return it == alanlar.end() ? Beklenen<SurucuAlani>(Okunamadi()) : it->second;
  }
  bool SistemSurucusu(const std::string& s) override {
    return SurucuSistemde(s, SistemSurucusuMetni(sistemOrtami));
  }
};

TEST(DiskDurumu, SuruculerdenKayitVeOzet) {
  const struct {
    const char* ad;
    std::vector<std::string> suruculer;
    std::map<std::string, Beklenen<SurucuAlani>> alanlar;
    std::string sistemOrtami;
    Harita beklenen;
    std::string ozet;
  } durumlar[] = {
      {"iki surucu, sistem C:", {"C:", "D:"},
       {{"C:", SurucuAlani{120 * kGiB + 5, 476 * kGiB + 7}}, {"D:", SurucuAlani{900 * kGiB, 931 * kGiB}}},
       "C:",
       {{"surucu_sayisi", 2}, {"sistem_bos_gb", 120}, {"sistem_toplam_gb", 476}},
       "Disk: C: 120/476 GB boş · D: 900/931 GB boş"},
      {"SystemDrive kucuk harf ve ters bolu ile", {"C:", "E:"},
       {{"C:", SurucuAlani{1 * kGiB, 2 * kGiB}}, {"E:", SurucuAlani{3 * kGiB, 4 * kGiB}}},
       "e:\\",
       {{"surucu_sayisi", 2}, {"sistem_bos_gb", 3}, {"sistem_toplam_gb", 4}},
       "Disk: C: 1/2 GB boş · E: 3/4 GB boş"},
      {"SystemDrive bos: C: sayilir", {"C:"}, {{"C:", SurucuAlani{999 * kMiB, 10 * kGiB}}}, "",
       {{"surucu_sayisi", 1}, {"sistem_bos_gb", 0}, {"sistem_toplam_gb", 10}},
       "Disk: C: 0/10 GB boş"},
      {"okunamayan ve bos boyutlu suruculer atlanir", {"C:", "D:", "F:"},
       {{"D:", SurucuAlani{0, 0}}, {"F:", SurucuAlani{5 * kGiB, 8 * kGiB}}}, "C:",
       {{"surucu_sayisi", 1}, {"sistem_bos_gb", 0}, {"sistem_toplam_gb", 0}},
       "Disk: F: 5/8 GB boş"},
      {"hicbiri okunamaz", {"C:"}, {}, "C:",
       {{"surucu_sayisi", 0}, {"sistem_bos_gb", 0}, {"sistem_toplam_gb", 0}},
       "Sürücü bilgisi okunamadı"},
      {"surucu yok", {}, {}, "C:",
       {{"surucu_sayisi", 0}, {"sistem_bos_gb", 0}, {"sistem_toplam_gb", 0}},
       "Sürücü bilgisi okunamadı"},
      {"denetim karakterli baglama noktasi", {"/mnt/a\nb\xFF"},
       {{"/mnt/a\nb\xFF", SurucuAlani{kGiB, kGiB}}}, "",
       {{"surucu_sayisi", 1}, {"sistem_bos_gb", 0}, {"sistem_toplam_gb", 0}},
       "Disk: /mnt/a?b\xEF\xBF\xBD 1/1 GB boş"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteDisk disk;
    disk.suruculer = d.suruculer;
    disk.alanlar = d.alanlar;
    disk.sistemOrtami = d.sistemOrtami;
    const auto s = diskDurumu(disk, KomutYap("disk_durumu"));
    EXPECT_TRUE(s.Ok);
    EXPECT_TRUE(s.Hata.empty());
    EXPECT_EQ(s.Alanlar, d.beklenen);
    EXPECT_EQ(s.Ozet, d.ozet);
    EXPECT_FALSE(s.Dogrula()) << s.Dogrula().Metin();
  }
}

TEST(DiskDurumu, UzunOzetKesilir) {
  SahteDisk disk;
  for (int i = 0; i < 60; ++i) {
    const std::string ad = "/mnt/disk-" + std::to_string(i);
    disk.suruculer.push_back(ad);
    disk.alanlar.emplace(ad, SurucuAlani{kGiB, 2 * kGiB});
  }
  const auto s = diskDurumu(disk, KomutYap("disk_durumu"));
  EXPECT_EQ(s.Alanlar.at("surucu_sayisi"), 60);
  EXPECT_EQ(KodNoktasiSayisi(s.Ozet), kOzetSiniri);
  EXPECT_FALSE(s.Dogrula()) << s.Dogrula().Metin();
}

TEST(DiskDurumu, SistemSurucusuMetni) {
  EXPECT_EQ(SistemSurucusuMetni(""), "C:");
  EXPECT_EQ(SistemSurucusuMetni("d:\\"), "D:");
  EXPECT_EQ(SistemSurucusuMetni("D:\\\\"), "D:\\");  // only one backslash goes
  EXPECT_TRUE(SurucuSistemde("c:", "C:"));
  EXPECT_TRUE(SurucuSistemde("C:", "C"));
  EXPECT_FALSE(SurucuSistemde("D:", "C:"));
}

}  // namespace
}  // namespace yorvel::komut
