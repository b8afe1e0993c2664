// The journal reader on journal files that the test writes with systemd-journal-remote (from the
// journal's export format, which lets every record carry its own time, boot and trusted fields),
// and on a folder without any journal.
#include "komut/olay_gunlugu_ozeti/olay_linux.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ortak/gecici_dizin.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kYazici = "/lib/systemd/systemd-journal-remote";

struct GunlukKlasoru {
  yorvel::test::GeciciDizin dizin{"yorvel-gunluk"};
  fs::path yol = dizin.Yol();
};

struct Kayit {
  std::chrono::minutes once;  // how long before now
  const char* acilis;         // boot: one letter, repeated into a 128-bit id
  std::vector<std::string> alanlar;
};

// Writes `kayitlar` (oldest first) as one journal file in `klasor`.
::testing::AssertionResult gunlukYaz(const fs::path& klasor, const std::vector<Kayit>& kayitlar) {
  const auto simdi = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const fs::path disa = klasor / "kayitlar.export";
  {
    std::ofstream f(disa, std::ios::binary);
    std::int64_t monoton = 1000;
    for (const auto& k : kayitlar) {
      f << "__REALTIME_TIMESTAMP=" << simdi - std::chrono::microseconds(k.once).count() << '\n'
        << "__MONOTONIC_TIMESTAMP=" << (monoton += 1000) << '\n'
        << "_BOOT_ID=" << std::string(32, k.acilis[0]) << '\n';
      for (const auto& a : k.alanlar) f << a << '\n';
      f << '\n';
    }
  }
  const std::string komut = std::string(kYazici) + " -o " + (klasor / "sistem.journal").string() + " " +
                            disa.string() + " 2>/dev/null";
  const int durum = std::system(komut.c_str());
  fs::remove(disa);
  if (durum != 0) return ::testing::AssertionFailure() << komut << " → " << durum;
  return ::testing::AssertionSuccess();
}

const std::string kKapanma = "MESSAGE_ID=98268866d1d54a499c4e98921d93bc40";
const std::string kLogind = "_COMM=systemd-logind";

TEST(LinuxOlay, GunlukDosyasindanSayimlar) {
  ASSERT_TRUE(fs::exists(kYazici)) << "systemd-journal-remote paketi gerekli";
  GunlukKlasoru k;
  // Boot a ends without a shutdown record (crash); b starts inside the window and is shut down by
  // the login manager; c follows cleanly and crashes; d comes back 5 h 59 min ago.
  ASSERT_TRUE(gunlukYaz(k.yol, {
      {100h, "a", {"MESSAGE=a başladı", "PRIORITY=6"}},
      {90h, "a", {"_TRANSPORT=kernel", "PRIORITY=2", "MESSAGE=pencereden eski çöküş"}},
      {80h, "a", {"PRIORITY=1", "MESSAGE=pencereden eski alarm"}},
      {50h, "b", {"MESSAGE=b başladı", "PRIORITY=6"}},
      {40h, "b", {kKapanma, "_COMM=sahte", "PRIORITY=5", "MESSAGE=taklit kapanma"}},
      {30h, "b", {kKapanma, kLogind, "SHUTDOWN=reboot", "PRIORITY=5", "MESSAGE=System is rebooting."}},
      {29h, "c", {"MESSAGE=c başladı", "PRIORITY=6"}},
      {20h, "c", {"PRIORITY=3", "_TRANSPORT=journal", "MESSAGE=bir hizmet hata verdi"}},
      {12h, "c", {"PRIORITY=2", "_TRANSPORT=journal", "MESSAGE=kullanıcı alanında kritik"}},
      {11h, "c", {"PRIORITY=4", "_TRANSPORT=kernel", "MESSAGE=uyarı sayılmaz"}},
      {10h, "c", {"_TRANSPORT=kernel", "PRIORITY=0", "MESSAGE=Kernel panic"}},
      {359min, "d", {"MESSAGE=d başladı", "PRIORITY=6"}},
      {1h, "d", {"PRIORITY=6", "MESSAGE=sıradan"}},
  }));
  auto okuyucu = LinuxOlayOkuyucu(k.yol.string());
  const auto s = olayGunluguOzeti(*okuyucu, *GercekSaat(),
                                  test::KomutYap("olay_gunlugu_ozeti"));
  EXPECT_TRUE(s.Ok);
  // Crashes: the panic of boot c; unexpected: b (after a) and d (after c); planned: b's reboot;
  // critical and error: the panic, the user-space critical record and the error.
  EXPECT_EQ(s.Alanlar, (protokol::Harita{{"pencere_saat", 72},
                                         {"mavi_ekran_sayi", 1},
                                         {"beklenmedik_kapanma_sayi", 2},
                                         {"planli_kapanma_sayi", 1},
                                         {"son_olay_saat_once", 5},
                                         {"durum", "okundu"}}));
  EXPECT_EQ(s.Ozet,
            "Son 72 saat — mavi ekran: 1 · beklenmedik kapanma: 2 · planlı kapanma: 1 · kritik/hata olayı: 3 "
            "· son olay: 5 saat önce · okuma: okundu");
}

TEST(LinuxOlay, GunluksuzKlasorKullanilamaz) {
  GunlukKlasoru k;
  auto okuyucu = LinuxOlayOkuyucu(k.yol.string());
  EXPECT_FALSE(okuyucu->Ac(std::chrono::system_clock::now()).Tamam());
  const auto s = olayGunluguOzeti(*okuyucu, *GercekSaat(),
                                  test::KomutYap("olay_gunlugu_ozeti"));
  EXPECT_TRUE(s.Ok);
  EXPECT_EQ(s.Alanlar.at("durum"), protokol::Deger("bilinmiyor"));
  EXPECT_EQ(s.Alanlar.at("mavi_ekran_sayi"), protokol::Deger(-1));
  EXPECT_EQ(s.Ozet, "Olay günlüğü arayüzü kullanılamadı (systemd günlüğü okunamadı)");
}

TEST(LinuxOlay, SistemGunluguIleKomutCalisir) {
  // Whether this machine keeps a journal it may read is not known here: only the shape is certain.
  auto y = YeniYurutucu(false);
  const auto sonuclar = y->Yurut(Baglam::Arka(), test::KomutYap("olay_gunlugu_ozeti"));
  ASSERT_EQ(sonuclar.size(), 1u);
  EXPECT_TRUE(sonuclar[0].Ok);
  EXPECT_EQ(sonuclar[0].Alanlar.size(), 6u);
  EXPECT_EQ(sonuclar[0].Ozet.find("wevtapi"), std::string::npos);
}

}  // namespace
}  // namespace yorvel::komut
