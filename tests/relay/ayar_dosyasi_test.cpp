// The relay's configuration file: what it sets, how the command line wins over it, the lines it
// refuses (each error naming its line), and the real binary started from a file.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "ortak/cocuk_surec_linux.h"
#include "ortak/gecici_dizin.h"
#include "relay/ayar_dosyasi.h"

namespace yorvel::relay::test {
namespace {

constexpr const char* kDosya =
    "\xEF\xBB\xBF# vori-relay\n"
    "\n"
    "veri = /srv/relay\r\n"
    "  dinle=0.0.0.0:443  \n"
    "api = [::1]:8444\n"
    "\t# girintili açıklama\n"
    "host = Relay.Example.COM\n"
    "host = 192.0.2.7\n"
    "en-az-proto = 3\n"
    "saklama-gun = 90\n"
    "en-cok-cihaz = 50";  // no newline at the end

TEST(AyarDosyasiTest, DosyaHerBayragiVerirKomutSatiriUstunGelir) {
  auto a = AyarlariMetinleOku({}, "r.conf", kDosya, "/home/ali", nullptr);
  ASSERT_TRUE(a.Tamam()) << a.hata().Metin();
  EXPECT_EQ(a->veri, "/srv/relay");
  EXPECT_EQ(a->dinle, "0.0.0.0:443");
  EXPECT_EQ(a->api, "[::1]:8444");
  EXPECT_EQ(a->relay.hostlar, (std::vector<std::string>{"relay.example.com", "192.0.2.7"}));
  EXPECT_EQ(a->relay.enAzProto, 3);
  EXPECT_EQ(a->relay.enCokCihaz, 50u);
  EXPECT_EQ(a->saklamaGun, 90);

  // A flag on the command line replaces the file's value, and all of them for a repeatable one.
  auto b = AyarlariMetinleOku({"--host", "yerel.test", "--en-cok-cihaz=7", "--veri", "/tmp/v"}, "r.conf", kDosya,
                              "/home/ali", nullptr);
  ASSERT_TRUE(b.Tamam()) << b.hata().Metin();
  EXPECT_EQ(b->relay.hostlar, std::vector<std::string>{"yerel.test"});
  EXPECT_EQ(b->relay.enCokCihaz, 7u);
  EXPECT_EQ(b->veri, "/tmp/v");
  EXPECT_EQ(b->dinle, "0.0.0.0:443");

  // An empty file or one of comments leaves the defaults.
  auto c = AyarlariMetinleOku({}, "r.conf", "# yalnız açıklama\n\n", "/home/ali", nullptr);
  ASSERT_TRUE(c.Tamam());
  EXPECT_EQ(c->veri, "/home/ali/.local/share/vori-relay");
  EXPECT_EQ(c->dinle, "127.0.0.1:8443");
}

TEST(AyarDosyasiTest, HataliSatirlarSatiriyleReddedilir) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view metin;
    const char* beklenen;  // the start of the error
  } durumlar[] = {
      {"veri = /a\nbilinmeyen = 1\n", "r.conf:2: bilinmeyen bayrak: --bilinmeyen"},
      {"# a\nveri\n", "r.conf:2: 'anahtar = değer' bekleniyordu"},
      {"veri =   \n", "r.conf:1: veri için değer eksik"},
      {" = 5\n", "r.conf:1: anahtar eksik"},
      {"--veri = /a\n", "r.conf:1: anahtar, bayrağın başındaki tireler"},
      {"\n\nen-cok-cihaz = 0\n", "r.conf:3: --en-cok-cihaz için geçersiz sayı: 0"},
      {"en-az-proto = iki\n", "r.conf:1: --en-az-proto için geçersiz sayı: iki"},
      {"dinle = 127.0.0.1\n", "r.conf:1: adres ADRES:PORT olmalı"},
      {"dinle = 127.0.0.1:8443 # ajanlar\n", "r.conf:1: geçersiz port"},
      {"api = relay.example:1\n", "r.conf:1: geçersiz IP adresi"},
      {"dinle = 127.0.0.1:1\ndinle = 127.0.0.1:2\n", "r.conf:2: dinle dosyada ikinci kez verilmiş"},
      {"ayar = /etc/baska.conf\n", "r.conf:1: ayar dosyası başka"},
      {"yardim = evet\n", "r.conf:1: bilinmeyen bayrak: --yardim"},
      {"veri = /a\0b\n"sv, "r.conf:1: satırda NUL"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.metin);
    auto a = AyarlariMetinleOku({}, "r.conf", d.metin, "/home/ali", nullptr);
    ASSERT_FALSE(a.Tamam());
    EXPECT_EQ(a.hata().Metin().rfind(d.beklenen, 0), 0u) << a.hata().Metin();
  }
  // A bad line is refused even when the command line sets that flag.
  EXPECT_FALSE(AyarlariMetinleOku({"--en-az-proto", "2"}, "r.conf", "en-az-proto = x\n", nullptr, nullptr).Tamam());
}

TEST(AyarDosyasiTest, AyarBayragi) {
  yorvel::test::GeciciDizin dizin;
  const std::string yol = dizin.Yol() + "/r.conf";
  std::ofstream(yol) << "veri = /srv/r\nhost = a.test\n";

  auto a = AyarlariDosyaylaOku({"--host", "b.test", "--ayar", yol}, nullptr, nullptr);
  ASSERT_TRUE(a.Tamam()) << a.hata().Metin();
  EXPECT_EQ(a->veri, "/srv/r");
  EXPECT_EQ(a->relay.hostlar, std::vector<std::string>{"b.test"});
  EXPECT_EQ(AyarlariDosyaylaOku({"--ayar=" + yol}, nullptr, nullptr)->relay.hostlar,
            std::vector<std::string>{"a.test"});
  // A flag's value that reads "--ayar" is that flag's value.
  EXPECT_EQ(AyarlariDosyaylaOku({"--veri", "--ayar"}, nullptr, nullptr)->veri, "--ayar");

  const struct {
    std::vector<std::string> argumanlar;
    const char* beklenen;
  } durumlar[] = {
      {{"--ayar", dizin.Yol() + "/yok.conf"}, "ayar dosyası yok: "},
      {{"--ayar", dizin.Yol()}, "ayar dosyası: "},  // a folder cannot be read as a file
      {{"--ayar", "/dev/zero"}, "ayar dosyası: çok büyük"},  // endless: read only up to the limit
      {{"--ayar"}, "--ayar bir değer ister"},
      {{"--ayar="}, "--ayar boş olamaz"},
      {{"--ayar", yol, "--ayar", yol}, "--ayar bir kez verilebilir"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(::testing::PrintToString(d.argumanlar));
    auto b = AyarlariDosyaylaOku(d.argumanlar, nullptr, nullptr);
    ASSERT_FALSE(b.Tamam());
    EXPECT_EQ(b.hata().Metin().rfind(d.beklenen, 0), 0u) << b.hata().Metin();
  }
}

// The binary itself: started from a file whose addresses and data folder it uses, the command line
// winning over the file; a bad file keeps it from starting, with the line named.
TEST(AyarDosyasiTest, GercekRelayDosyaylaBaslar) {
  yorvel::test::GeciciDizin dizin;
  const std::string veri = dizin.Yol() + "/veri";
  const std::string yol = dizin.Yol() + "/vori-relay.conf";
  std::ofstream(yol) << "# deneme\nveri = " << veri << "\ndinle = 127.0.0.1:0\napi = 127.0.0.1:0\nhost = dosya.test\n";
  {
    yorvel::test::Cocuk relay({VORI_RELAY_YOLU, "--ayar", yol, "--host", "127.0.0.1"}, {});
    auto m = relay.Bekle(std::regex(R"(hazir relay=wss://127\.0\.0\.1:\d+/vori/ws api=http://127\.0\.0\.1:\d+ ca=(\S+)\n)"),
                         yorvel::test::Akis::Cikti, std::chrono::seconds(20));
    ASSERT_TRUE(m.has_value()) << relay.Cikti() << relay.HataCiktisi();
    EXPECT_EQ((*m)[1], veri + "/ca.pem");
    relay.SinyalGonder(SIGTERM);
    EXPECT_EQ(relay.Bitir(), 0) << relay.HataCiktisi();
  }
  std::ofstream(yol, std::ios::app) << "en-cok-cihaz = hepsi\n";
  auto b = yorvel::test::Calistir({VORI_RELAY_YOLU, "--ayar", yol}, {});
  EXPECT_EQ(b.kod, 2);
  EXPECT_NE(b.hata.find(yol + ":6: --en-cok-cihaz için geçersiz sayı: hepsi"), std::string::npos) << b.hata;
  EXPECT_EQ(b.cikti, "");
}

}  // namespace
}  // namespace yorvel::relay::test
