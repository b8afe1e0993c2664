// The Linux reader with an environment and hosts files that the test gives it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "komut/proxy_hosts_tani/proxy_linux.h"
#include "ortak/gecici_dizin.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

namespace fs = std::filesystem;

// Each fixture owns a fresh temporary directory for hosts files and a map that stands in for the
// process environment, so a test controls every input the Linux reader sees.
struct HostsFiksturu {
  yorvel::test::GeciciDizin dizin{"yorvel-hosts"};
  fs::path klasor = dizin.Yol();
  std::map<std::string, std::string> ortam;

  // Builds a new reader on each call. Its environment lookup reads the ortam map at lookup time,
  // so later changes to the map are seen, and a missing key gives nullopt like an unset variable.
  std::shared_ptr<ProxyHostsOkuyucu> okuyucu(const std::string& ad) {
    return LinuxProxyHostsOkuyucu((klasor / ad).string(), [this](const char* n) -> std::optional<std::string> {
      const auto it = ortam.find(n);
      if (it == ortam.end()) return std::nullopt;
      return it->second;
    });
  }
  void yaz(const std::string& ad, const std::string& metin) {
    std::ofstream(klasor / ad, std::ios::binary) << metin;
  }
  // hedef goes into the parameters only when it is non-empty, so by default the command runs with
  // no target and no target search is asked for.
  protokol::Sonuc calistir(const std::string& ad, const std::string& hedef = "") {
    protokol::Harita p;
    if (!hedef.empty()) p["hedef"] = hedef;
    return proxyHostsTani(*okuyucu(ad), test::KomutYap("proxy_hosts_tani", p));
  }
};

TEST(LinuxProxyHosts, VekilOrtamdan) {
  HostsFiksturu f;
  f.yaz("hosts", "127.0.0.1 localhost\n");
  // Runs the whole command again on every call, so each expectation below sees the environment as
  // it stands at that point.
  const auto a = [&] { return f.calistir("hosts").Alanlar; };
  EXPECT_EQ(a().at("proxy_durum"), "kapali");
  // Linux has no WinHTTP setting, so the result is yok with zero bytes.
  EXPECT_EQ(a().at("winhttp_durum"), "yok");
  EXPECT_EQ(a().at("winhttp_bayt"), 0);
  f.ortam["HTTP_PROXY"] = "  ";
  EXPECT_EQ(a().at("proxy_durum"), "kapali");  // blank counts as unset
  // The lower-case name alone turns the proxy on while the upper-case one stays blank.
  f.ortam["http_proxy"] = "http://vekil.example:3128";
  EXPECT_EQ(a().at("proxy_durum"), "acik");
  EXPECT_EQ(a().at("proxy_acik"), true);
  EXPECT_EQ(a().at("proxy_tanimli"), true);
  EXPECT_EQ(a().at("pac_var"), false);
}

TEST(LinuxProxyHosts, HostsSinirlari) {
  HostsFiksturu f;
  // 20,000 entry lines within 256 KiB: all examined, the last one still found.
  std::string satirlar;
  for (int i = 0; i < 19999; ++i) satirlar += "::1 h" + std::to_string(i) + "\n";
  // Keeps the 20,000-line file under the byte limit, so only the line limit can stop the scan.
  ASSERT_LT(satirlar.size() + 30, kHostsBaytSiniri);
  f.yaz("yirmibin", satirlar + "10.9.9.9 hedef.example\n");
  auto s = f.calistir("yirmibin", "hedef.example");
  EXPECT_EQ(s.Alanlar.at("hosts_satir"), 20000);
  EXPECT_EQ(s.Alanlar.at("hedef_hosts_durumu"), "var");

  // One more line: the file is examined only partly, the missing target is unknown.
  f.yaz("yirmibinbir", satirlar + "10.9.9.9 baska\n10.9.9.9 hedef.example\n");
  s = f.calistir("yirmibinbir", "hedef.example");
  EXPECT_EQ(s.Alanlar.at("hosts_satir"), 20000);
  EXPECT_EQ(s.Alanlar.at("hedef_hosts_durumu"), "bilinmiyor");
  EXPECT_NE(s.Ozet.find("hosts kısmen okundu (20000 kayıt)"), std::string::npos) << s.Ozet;

  // 300 KiB of long lines: only the first 256 KiB are examined.
  const std::string satir = "10.0.0.1 " + std::string(1014, 'a') + "\n";  // 1 KiB
  std::string buyuk;
  // Each line is 9 + 1014 + 1 = 1024 bytes, so 300 of them make 300 KiB.
  for (int i = 0; i < 300; ++i) buyuk += satir;
  // The 15-byte first line plus 255 long lines take 261,135 bytes, so the 262,144-byte limit falls
  // 1,009 bytes into the 256th long line.
  f.yaz("buyuk", "10.0.0.2 erken\n" + buyuk + "10.0.0.3 gec\n");
  // The target lies past the limit, so it is unknown rather than absent; hosts_okundu stays true
  // because a cut file still counts as read.
  s = f.calistir("buyuk", "gec");
  EXPECT_EQ(s.Alanlar.at("hedef_hosts_durumu"), "bilinmiyor");
  EXPECT_EQ(s.Alanlar.at("hosts_okundu"), true);
  // 15 bytes of the first line, then 255 whole lines and the cut 256th.
  EXPECT_EQ(s.Alanlar.at("hosts_satir"), 257);
  // The early entry lies inside the examined part, so it is still found.
  EXPECT_EQ(f.calistir("buyuk", "erken").Alanlar.at("hedef_hosts_durumu"), "var");

  // Exactly 256 KiB is read whole.
  std::string tam;
  for (int i = 0; i < 256; ++i) tam += satir;
  f.yaz("tam", tam);
  s = f.calistir("tam", "gec");
  // 256 lines of 1024 bytes equal the limit exactly, so nothing is cut and a missing target is a
  // definite yok.
  EXPECT_EQ(s.Alanlar.at("hosts_satir"), 256);
  EXPECT_EQ(s.Alanlar.at("hedef_hosts_durumu"), "yok");
}

TEST(LinuxProxyHosts, OkunamayanHosts) {
  HostsFiksturu f;
  // Three names with no readable file behind them: one never created, a directory, and a FIFO with
  // no writer. Each must come back unreadable with an unknown target instead of blocking or
  // failing the run.
  for (const char* ad : {"yok", "klasor", "fifo"}) {
    SCOPED_TRACE(ad);
    if (std::string_view(ad) == "klasor") fs::create_directories(f.klasor / ad);
    if (std::string_view(ad) == "fifo") {
      ASSERT_EQ(mkfifo((f.klasor / ad).c_str(), 0600), 0);
    }
    const auto s = f.calistir(ad, "hedef");
    EXPECT_EQ(s.Alanlar.at("hosts_okundu"), false);
    EXPECT_EQ(s.Alanlar.at("hedef_hosts_durumu"), "bilinmiyor");
    EXPECT_NE(s.Ozet.find("hosts okunamadı"), std::string::npos) << s.Ozet;
  }
}

}  // namespace
}  // namespace yorvel::komut
