/*
 * Checks the command catalog and its parameter rules. Every catalog entry must be found again by
 * its exact name through each lookup, and the package table is keyed by lowercase names. One large
 * table lists the text KomutParametreDogrula returns for each command's parameters. Further tests
 * pin tamSayi, the integer reading behind the port checks, and the accessors that read a parameter
 * map and fall back to a default when a value is missing or of the wrong type.
 */
#include "protokol/katalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "temel/metin.h"

namespace yorvel::protokol {
namespace {

TEST(Katalog, AdlarVeMetinler) {
  const auto& katalog = KomutKatalogu();
  // Each entry must be reachable by its own name through every lookup. KomutTanimiBul must return
  // that very entry, and every status text must end in the ellipsis.
  for (const auto& k : katalog) {
    SCOPED_TRACE(k.ad);
    EXPECT_TRUE(KomutGecerli(k.ad));
    EXPECT_EQ(KomutTanimiBul(k.ad), &k);
    EXPECT_FALSE(k.aciklama.empty());
    EXPECT_EQ(KomutAciklamasi(k.ad), k.aciklama);
    const std::string_view durum = k.durumMetni;
    ASSERT_GE(durum.size(), 3u);
    EXPECT_EQ(durum.substr(durum.size() - 3), "\xE2\x80\xA6");  // ends in "…"
    EXPECT_EQ(KomutDurumMetni(k.ad), durum);
  }
  EXPECT_EQ(KomutDurumMetni("program_kur"), "Program kuruluyor, lütfen bekleyin…");
  EXPECT_EQ(KomutDurumMetni("proxy_hosts_tani"), "Bağlantı ayarları okunuyor…");
  // Lookups are exact: an empty name, an upper-case name or a trailing space all miss.
  for (const char* yok : {"", "EKRAN_GORUNTUSU", "ekran_goruntusu ", "bilinmeyen"}) {
    EXPECT_FALSE(KomutGecerli(yok));
    EXPECT_FALSE(KomutDurumMetni(yok));
    EXPECT_EQ(KomutTanimiBul(yok), nullptr);
  }
}

TEST(Katalog, PaketBul) {
  // Package keys are lowercase, and the display name carries the capitals; the capitalized key
  // below finds nothing.
  auto w = PaketBul("winscp");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->Ad, "WinSCP");
  EXPECT_EQ(w->WingetID, "WinSCP.WinSCP");
  EXPECT_EQ(w->DogrulamaYol, "Programs\\WinSCP\\WinSCP.exe");
  auto s = PaketBul("sumatrapdf");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Ad, "SumatraPDF");
  EXPECT_EQ(s->WingetID, "SumatraPDF.SumatraPDF");
  EXPECT_EQ(s->DogrulamaYol, "SumatraPDF\\SumatraPDF.exe");
  EXPECT_FALSE(PaketBul("WinSCP"));
  EXPECT_FALSE(PaketBul(""));
}

// These expected texts are shared by many rows below and compared exactly. Each one names the
// field and states its rule.
const std::string kHedefHata = "ag_tani.hedef geçersiz (küçük harf host adı/IPv4, ≤253 kr)";
const std::string kPortHata = "ag_tani.port 1..65535 tam sayı olmalı";
const std::string kYolHata = "ag_surucu_esle.yol \\\\sunucu\\paylasim biçiminde olmalı";
const std::string kWebYolHata = "web_erisim_tani.yol '/' ile başlamalı (güvenli karakter, ≤120)";

TEST(Katalog, ParametreKurallari) {
  // 249 letters plus ".com" make 253 characters, the longest host accepted. Adding "m" gives 254,
  // which is rejected.
  const std::string uzun253 = std::string(249, 'a') + ".com";
  const struct {
    // Rows show the order of checks. An unexpected parameter name is reported before any field
    // rule, even though the "zaman" row also has a bad host. A long unexpected name is cut to 32
    // characters plus an ellipsis. Values echoed back are quoted, with quotes and tabs escaped.
    const char* komut;
    // Ports take an integer or an integral double in 1..65535. Strings, booleans, null, 443.5,
    // 1e300 and a missing port all give the same text. A non-string package is reported as
    // missing. kalici must be a real boolean when present, and ekran only "birincil" or "tum" in
    // lowercase.
    Harita p;
    std::string hata;  // empty: passes
  } durumlar[] = {
      {"ag_tani", {{"hedef", "192.168.1.10"}, {"port", 443}}, ""},
      {"ag_tani", {{"hedef", "sunucu-1.example.com"}, {"port", 443.0}}, ""},
      {"ag_tani", {{"hedef", uzun253}, {"port", 65535.0}}, ""},
      {"ag_tani", {{"hedef", "a.com"}, {"port", 0.0}}, kPortHata},
      {"ag_tani", {{"hedef", "a.com"}, {"port", 65536.0}}, kPortHata},
      {"ag_tani", {{"hedef", "a.com"}, {"port", 443.5}}, kPortHata},
      {"ag_tani", {{"hedef", "a.com"}, {"port", "443"}}, kPortHata},
      {"ag_tani", {{"hedef", "a.com"}, {"port", true}}, kPortHata},
      {"ag_tani", {{"hedef", "a.com"}, {"port", nullptr}}, kPortHata},
      {"ag_tani", {{"hedef", "a.com"}, {"port", 1e300}}, kPortHata},
      {"ag_tani", {{"hedef", "a.com"}}, kPortHata},
      {"ag_tani", {{"hedef", "A.com"}, {"port", 80}}, kHedefHata},
      {"ag_tani", {{"hedef", "a..com"}, {"port", 80}}, kHedefHata},
      {"ag_tani", {{"hedef", uzun253 + "m"}, {"port", 80}}, kHedefHata},
      {"ag_tani", {{"hedef", "::1"}, {"port", 80}}, kHedefHata},
      {"ag_tani", {{"hedef", ""}, {"port", 80}}, kHedefHata},
      {"ag_tani", {{"hedef", "a.com\n"}, {"port", 80}}, kHedefHata},
      {"ag_tani", {{"hedef", 5}, {"port", 80}}, kHedefHata},
      {"ag_tani", {{"port", 80}}, kHedefHata},
      {"ag_tani", {{"zaman", 1}, {"hedef", "A"}}, "beklenmeyen parametre: \"zaman\""},
      {"ag_tani", {{std::string(40, 'k'), 1}}, "beklenmeyen parametre: \"" + std::string(32, 'k') + "…\""},
      {"program_kur", {{"paket", "winscp"}}, ""},
      {"program_kur", {{"paket", "WinSCP"}}, "program_kur.paket katalogda yok: \"WinSCP\""},
      {"program_kur", {{"paket", "x\"y"}}, "program_kur.paket katalogda yok: \"x\\\"y\""},
      {"program_kur", {{"paket", 1}}, "program_kur.paket zorunlu"},
      {"program_kur", {}, "program_kur.paket zorunlu"},
      {"ag_surucu_esle", {{"harf", "Z"}, {"yol", "\\\\srv-1.corp\\Ortak$"}}, ""},
      {"ag_surucu_esle", {{"harf", "D"}, {"yol", "\\\\s\\p"}, {"kalici", false}}, ""},
      {"ag_surucu_esle", {{"harf", "C"}, {"yol", "\\\\s\\p"}}, "ag_surucu_esle.harf D..Z tek büyük harf olmalı"},
      {"ag_surucu_esle", {{"harf", "d"}, {"yol", "\\\\s\\p"}}, "ag_surucu_esle.harf D..Z tek büyük harf olmalı"},
      {"ag_surucu_esle", {{"harf", "DE"}, {"yol", "\\\\s\\p"}}, "ag_surucu_esle.harf D..Z tek büyük harf olmalı"},
      {"ag_surucu_esle", {{"harf", "E"}, {"yol", "\\\\s\\p\\alt"}}, kYolHata},
      {"ag_surucu_esle", {{"harf", "E"}, {"yol", "\\s\\p"}}, kYolHata},
      {"ag_surucu_esle", {{"harf", "E"}, {"yol", "\\\\s\\p..q"}}, kYolHata},
      {"ag_surucu_esle", {{"harf", "E"}, {"yol", "\\\\s\\"}}, kYolHata},
      {"ag_surucu_esle", {{"harf", "E"}, {"yol", "\\\\" + std::string(64, 's') + "\\p"}}, kYolHata},
      {"ag_surucu_esle", {{"harf", "E"}, {"yol", "\\\\s\\" + std::string(81, 'p')}}, kYolHata},
      {"ag_surucu_esle", {{"harf", "E"}, {"yol", "\\\\s_x\\p"}}, kYolHata},
      {"ag_surucu_esle", {{"harf", "E"}}, kYolHata},
      {"ag_surucu_esle", {{"harf", "E"}, {"yol", "\\\\s\\p"}, {"kalici", "true"}}, "ag_surucu_esle.kalici bool olmalı"},
      {"ag_surucu_esle", {{"harf", "E"}, {"yol", "\\\\s\\p"}, {"kalici", nullptr}}, "ag_surucu_esle.kalici bool olmalı"},
      {"ekran_goruntusu", {}, ""},
      {"ekran_goruntusu", {{"ekran", "tum"}}, ""},
      {"ekran_goruntusu", {{"ekran", "birincil"}}, ""},
      {"ekran_goruntusu", {{"ekran", nullptr}}, "ekran_goruntusu.ekran birincil|tum olmalı"},
      {"ekran_goruntusu", {{"ekran", "TUM"}}, "ekran_goruntusu.ekran birincil|tum olmalı"},
      {"web_erisim_tani", {{"hedef", "site.example"}}, ""},
      {"web_erisim_tani", {{"hedef", "site.example"}, {"yol", "/"}, {"port", 8443}}, ""},
      {"web_erisim_tani", {{"hedef", "site.example"}, {"yol", "/../a/./~b_c-d.html"}}, ""},
      {"web_erisim_tani", {{"hedef", "site.example"}, {"yol", "/" + std::string(120, 'y')}}, ""},
      {"web_erisim_tani", {{"hedef", "site.example"}, {"yol", "/" + std::string(121, 'y')}}, kWebYolHata},
      {"web_erisim_tani", {{"hedef", "site.example"}, {"yol", ""}}, kWebYolHata},
      {"web_erisim_tani", {{"hedef", "site.example"}, {"yol", "index.html"}}, kWebYolHata},
      {"web_erisim_tani", {{"hedef", "site.example"}, {"yol", "/a?b"}}, kWebYolHata},
      {"web_erisim_tani", {{"hedef", "site.example"}, {"port", 0}}, "web_erisim_tani.port 1..65535 tam sayı olmalı"},
      {"web_erisim_tani", {{"hedef", "Site.example"}}, "web_erisim_tani.hedef geçersiz (küçük harf host adı/IPv4, ≤253 kr)"},
      {"proxy_hosts_tani", {}, ""},
      {"proxy_hosts_tani", {{"hedef", "intra.example"}}, ""},
      {"proxy_hosts_tani", {{"hedef", "a..b"}}, "proxy_hosts_tani.hedef geçersiz (küçük harf host adı/IPv4, ≤253 kr)"},
      {"proxy_hosts_tani", {{"hedef", nullptr}}, "proxy_hosts_tani.hedef geçersiz (küçük harf host adı/IPv4, ≤253 kr)"},
      {"sistem_bilgisi", {}, ""},
      {"sistem_bilgisi", {{"x", 1}}, "sistem_bilgisi parametre almaz"},
      {"vpn_durumu", {{"", nullptr}}, "vpn_durumu parametre almaz"},
      {"Sistem_bilgisi", {}, "komut bilinmiyor: \"Sistem_bilgisi\""},
      {"a\tb", {}, "komut bilinmiyor: \"a\\tb\""},
  };
  // A share path is two backslashes, a server, one backslash and a share. A further segment, ".."
  // in the share, an empty share, '_' in the server, 64 server characters or 81 share characters
  // are rejected. A web path is '/' plus up to 120 safe characters, so "/" followed by 121 fails,
  // as does '?'.
  for (const auto& d : durumlar) {
    // An empty text means KomutParametreDogrula reported no error.
    const Hata h = KomutParametreDogrula(d.komut, d.p);
    EXPECT_EQ(h.Metin(), d.hata) << d.komut;
  }
}

// Only an integral number inside int64 passes. -0.0 reads as 0. -2^63 is exact and maps to the
// int64 minimum, while +2^63 is one past the maximum and is refused. NaN, infinities, strings,
// booleans, null and lists give nullopt.
TEST(Katalog, TamSayiKurali) {
  const double buyuk = 9223372036854775808.0;  // 2^63
  const struct {
    Deger deger;
    std::optional<std::int64_t> beklenen;
  } durumlar[] = {
      {443.0, 443},
      {-7.0, -7},
      {0.0, 0},
      {-0.0, 0},
      {Deger(std::int64_t{1} << 62), std::int64_t{1} << 62},
      {443.5, std::nullopt},
      {std::nan(""), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {-std::numeric_limits<double>::infinity(), std::nullopt},
      {buyuk, std::nullopt},
      {-buyuk, std::numeric_limits<std::int64_t>::min()},
      {-buyuk * 2, std::nullopt},
      {1e300, std::nullopt},
      {"443", std::nullopt},
      {true, std::nullopt},
      {nullptr, std::nullopt},
      {Deger(Liste{Deger(1)}), std::nullopt},
  };
  for (const auto& d : durumlar) EXPECT_EQ(tamSayi(d.deger), d.beklenen);
}

TEST(Katalog, Erisimciler) {
  // Accessors never fail. A missing ekran, or one that is not a string, reads as "birincil".
  EXPECT_EQ(EkranSecimi({}), "birincil");
  EXPECT_EQ(EkranSecimi({{"ekran", "tum"}}), "tum");
  EXPECT_EQ(EkranSecimi({{"ekran", "birincil"}}), "birincil");
  EXPECT_EQ(EkranSecimi({{"ekran", 1}}), "birincil");

  // The port goes through the same integer rule, and anything it refuses, or a missing port, reads
  // as 0.
  EXPECT_EQ(AgTaniPort({{"port", 443.0}}), 443);
  EXPECT_EQ(AgTaniPort({{"port", 8080}}), 8080);
  EXPECT_EQ(AgTaniPort({}), 0);
  EXPECT_EQ(AgTaniPort({{"port", "443"}}), 0);
  EXPECT_EQ(AgTaniPort({{"port", 443.5}}), 0);
  EXPECT_EQ(AgTaniPort({{"port", 1e300}}), 0);

  // kalici is true unless it is the boolean false, so the string "false" counts as absent.
  EXPECT_TRUE(AgSurucuKalici({}));
  EXPECT_FALSE(AgSurucuKalici({{"kalici", false}}));
  EXPECT_TRUE(AgSurucuKalici({{"kalici", "false"}}));

  // A missing or non-string host reads as empty.
  EXPECT_EQ(ProxyHostsHedef({{"hedef", "a.example"}}), "a.example");
  EXPECT_EQ(ProxyHostsHedef({{"hedef", 5}}), "");
  EXPECT_EQ(ProxyHostsHedef({}), "");
}

}  // namespace
}  // namespace yorvel::protokol
