/*
 * Tests sistemBilgisi against a fake system reader whose default readings every case starts from.
 * It then tests the pure helpers sistemBilgisi relies on: diskYuzde, the version text builders and
 * the PRETTY_NAME parser for os-release text. Each case compares the whole field map, so the test
 * fails if a key that should be left out appears, such as uptime or disk after a failed reading.
 */
#include "komut/sistem_bilgisi/sistem.h"

#include <gtest/gtest.h>

#include <functional>

#include "sahte.h"

namespace yorvel::komut {
namespace {

using test::KomutYap;
using test::Okunamadi;
using test::SahteSistem;
using protokol::Harita;

TEST(SistemBilgisi, OkumalardanKayitVeOzet) {
  using std::chrono::milliseconds;
  // The default 19,800 s of uptime shows as 5 hours, so hours are truncated. In the same way,
  // 3,599,999 ms becomes 3,599 s and 0 hours.
  const struct {
    const char* ad;
    std::function<void(SahteSistem&)> hazirla;
    Harita alanlar;
    const char* ozet;
  } durumlar[] = {
      {"hepsi okunur", [](SahteSistem&) {},
       {{"os", "linux"}, {"surum", "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"},
        {"hostname", "masa-12"}, {"kullanici", "ayse"}, {"uptime_sn", 19800}, {"disk_yuzde", 45}},
       "İşletim sistemi linux, açık kalma 5 saat, disk %45 dolu"},
      {"bir saatten az, disk tam dolu",
       [](SahteSistem& s) {
         s.acik = milliseconds(3'599'999);
         // 4096 bytes in total with 0 free is 100 % full.
         s.disk = DiskAlani{4096, 0};
       },
       {{"os", "linux"}, {"surum", "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"},
        {"hostname", "masa-12"}, {"kullanici", "ayse"}, {"uptime_sn", 3599}, {"disk_yuzde", 100}},
       "İşletim sistemi linux, açık kalma 0 saat, disk %100 dolu"},
      {"boyutu sifir olan disk",
       [](SahteSistem& s) { s.disk = DiskAlani{0, 0}; },
       {{"os", "linux"}, {"surum", "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"},
        {"hostname", "masa-12"}, {"kullanici", "ayse"}, {"uptime_sn", 19800}},
       "İşletim sistemi linux, açık kalma 5 saat"},
      {"hicbiri okunamaz",
       [](SahteSistem& s) {
         // Failed text readings become empty strings, while failed uptime and disk readings drop
         // their keys. The summary then says uptime could not be read and has no disk part.
         s.isletim = "windows";
         s.surum = Okunamadi();
         s.host = Okunamadi();
         s.kullanici = Okunamadi();
         s.acik = Okunamadi();
         s.disk = Okunamadi();
       },
       {{"os", "windows"}, {"surum", ""}, {"hostname", ""}, {"kullanici", ""}},
       "İşletim sistemi windows, açık kalma okunamadı"},
      {"gecersiz UTF-8 onarilir",
       [](SahteSistem& s) { s.host = std::string("pc-\xFF"); },
       {{"os", "linux"}, {"surum", "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"},
        {"hostname", "pc-\xEF\xBF\xBD"}, {"kullanici", "ayse"}, {"uptime_sn", 19800},
        {"disk_yuzde", 45}},
       "İşletim sistemi linux, açık kalma 5 saat, disk %45 dolu"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteSistem okuyucu;
    d.hazirla(okuyucu);
    // A zero-size disk gives no percentage, so disk_yuzde and the disk part of the summary are
    // left out. An invalid byte in a reading is replaced, not dropped, so hostname stays valid
    // UTF-8.
    const auto s = sistemBilgisi(okuyucu, KomutYap("sistem_bilgisi"));
    EXPECT_TRUE(s.Ok);
    EXPECT_TRUE(s.Hata.empty());
    EXPECT_EQ(s.Alanlar, d.alanlar);
    EXPECT_EQ(s.Ozet, d.ozet);
    EXPECT_EQ(s.OturumID, "oturum-1");
    EXPECT_EQ(s.KomutID, "komut-7");
  }
}

// Used space is total minus free, times 100, divided by total, truncated: 999/1000 gives 99 and
// 457/1000 gives 45. The UINT64_MAX case expects 50, so the calculation must not overflow. More
// free than total, a zero total, or a failed reading give no value.
TEST(SistemBilgisi, DiskYuzdesiKesilirYuvarlanmaz) {
  const struct {
    std::uint64_t toplam, bos;
    std::optional<std::int64_t> yuzde;
  } durumlar[] = {
      {1000, 1, 99},       // 99.9 %
      {1000, 0, 100},
      {1000, 1000, 0},
      {1000, 543, 45},     // 45.7 %
      {0, 0, std::nullopt},
      {100, 200, std::nullopt},  // more free than total: not a reading to trust
      {UINT64_MAX, UINT64_MAX / 2, 50},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(std::to_string(d.toplam) + "/" + std::to_string(d.bos));
    EXPECT_EQ(diskYuzde(DiskAlani{d.toplam, d.bos}), d.yuzde);
  }
  EXPECT_EQ(diskYuzde(Okunamadi()), std::nullopt);
}

TEST(SistemBilgisi, SurumMetinleri) {
  EXPECT_EQ(WindowsSurumMetni(10, 0, 19045), "Windows 10.0 (build 19045)");
  EXPECT_EQ(LinuxSurumMetni("Debian GNU/Linux 12 (bookworm)", "Linux", "6.1.0-18-amd64"),
            "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64");
  // Empty parts are left out together with their separator.
  EXPECT_EQ(LinuxSurumMetni("", "Linux", "6.1.0"), "Linux 6.1.0");
  EXPECT_EQ(LinuxSurumMetni("Alpine Linux v3.19", "", ""), "Alpine Linux v3.19");

  // PRETTY_NAME may be double-quoted with backslash escapes, single-quoted and taken as is, or
  // unquoted. CRLF endings are accepted and a commented line is skipped. An empty value counts as
  // none, and a later PRETTY_NAME overrides an earlier one.
  const struct {
    const char* metin;
    std::optional<std::string> ad;
  } durumlar[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Tek tırnak \"x\"'\r\n", "Tek tırnak \"x\""},
      {"PRETTY_NAME=\"Kaçış \\\"iç\\\" \\\\ \\$\"", "Kaçış \"iç\" \\ $"},
      {"PRETTY_NAME=Tirnaksiz", "Tirnaksiz"},
      {"# PRETTY_NAME=\"yorum\"\nID=x\n", std::nullopt},
      {"PRETTY_NAME=\"\"\n", std::nullopt},
      {"", std::nullopt},
      {"PRETTY_NAME=\"ilk\"\nPRETTY_NAME=\"son\"\n", "son"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.metin);
    EXPECT_EQ(OsReleaseAdi(d.metin), d.ad);
  }
}

}  // namespace
}  // namespace yorvel::komut
