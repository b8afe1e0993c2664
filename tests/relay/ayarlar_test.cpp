// The relay's command line: defaults, the forms it accepts and the ones it refuses.
#include <gtest/gtest.h>

#include "relay/ayarlar.h"

namespace yorvel::relay::test {
namespace {

TEST(AyarlarTest, VarsayilanlarVeBayraklar) {
  // With no flags each field keeps its default, and the data folder is built under the home folder
  // given: /home/ali gives /home/ali/.local/share/vori-relay.
  auto a = AyarlariOku({}, "/home/ali", nullptr);
  ASSERT_TRUE(a.Tamam());
  EXPECT_EQ(a->veri, "/home/ali/.local/share/vori-relay");
  EXPECT_EQ(a->dinle, "127.0.0.1:8443");
  EXPECT_EQ(a->api, "127.0.0.1:8444");
  EXPECT_EQ(a->relay.hostlar, (std::vector<std::string>{"127.0.0.1", "localhost"}));
  EXPECT_EQ(a->saklamaGun, 30);
  EXPECT_EQ(a->baglantilar.enCokBaglanti, 25000u);
  // When a second folder is given, the data folder goes under it instead of under the home folder:
  // /x/data gives /x/data/vori-relay.
  EXPECT_EQ(VarsayilanVeriDizini("/home/ali", "/x/data"), "/x/data/vori-relay");

  // Every flag is set in one call, mixing the '--flag value' and '--flag=value' forms, with no
  // home folder since --veri is given.
  auto b = AyarlariOku({"--veri", "/tmp/v", "--dinle=0.0.0.0:0", "--api", "[::1]:0", "--host", "Relay.Local",
                        "--en-az-proto", "2", "--en-cok-cihaz=5", "--saklama-gun", "7", "--api-sertifika", "/x/s.pem",
                        "--api-anahtar=/x/a.pem", "--veritabani", "postgresql://relay@db.example/vori", "--dugum=dugum-2",
                        "--en-cok-anahtar", "9", "--en-cok-baglanti=30000",
                        "--en-cok-kayitsiz", "600", "--kaynak-basina-kayitsiz", "4"},
                       nullptr, nullptr);
  ASSERT_TRUE(b.Tamam()) << b.hata().Metin();
  EXPECT_EQ(b->veri, "/tmp/v");
  // A --host on the command line replaces both default hosts, and the name is lowercased:
  // Relay.Local becomes relay.local.
  EXPECT_EQ(b->relay.hostlar, std::vector<std::string>{"relay.local"});
  EXPECT_EQ(b->relay.enAzProto, 2);
  EXPECT_EQ(b->relay.enCokCihaz, 5u);
  EXPECT_EQ(b->relay.enCokAnahtar, 9u);
  EXPECT_EQ(b->baglantilar.enCokBaglanti, 30000u);
  EXPECT_EQ(b->baglantilar.enCokKayitsiz, 600u);
  EXPECT_EQ(b->baglantilar.kaynakBasinaKayitsiz, 4u);
  EXPECT_EQ(b->saklamaGun, 7);
  EXPECT_EQ(b->apiSertifika, "/x/s.pem");
  EXPECT_EQ(b->apiAnahtar, "/x/a.pem");
  // The API address is checked by parsing it back: [::1]:0 yields the IPv6 loopback ::1.
  EXPECT_EQ(AdresCoz(b->api)->address().to_string(), "::1");
  EXPECT_EQ(b->veritabani, "postgresql://relay@db.example/vori");
  EXPECT_EQ(b->dugum, "dugum-2");
  EXPECT_FALSE(SunucuAyarlariTamam(*b));
  EXPECT_FALSE(SunucuAyarlariTamam(*a));
  // The node's name goes with the database, and only with it.
  for (const auto& [veritabani, dugum] : {std::pair{"postgresql:///v", ""}, std::pair{"", "a"}}) {
    // Each case copies the default set and changes only the database and node, so the check's
    // result turns on those two fields alone.
    SunucuAyarlari c = *a;
    c.veritabani = veritabani;
    c.dugum = dugum;
    EXPECT_TRUE(SunucuAyarlariTamam(c)) << veritabani << "/" << dugum;
  }
}

TEST(AyarlarTest, Reddedilenler) {
  // Each vector is a whole command line that must be refused: an address without a port, port
  // 70000 past 65535, a host name where an IP is needed, zero or out-of-range numbers, a flag
  // without its value, a stray word, a certificate or key given alone, and node names that are
  // empty, uppercase, dash-led, underscored or 33 characters long.
  const std::vector<std::string> durumlar[] = {
      {"--dinle", "127.0.0.1"},          {"--dinle", "127.0.0.1:70000"}, {"--api", "host.example:1"},
      {"--en-cok-cihaz", "0"},           {"--en-az-proto", "x"},         {"--bilinmeyen", "1"},
      {"--veri"},                        {"fazla"},                      {"--host", ""},
      {"--saklama-gun", "0"},            {"--saklama-gun", "99999"},
      {"--api-sertifika", "/x/s.pem"},   {"--api-anahtar", "/x/a.pem"},  {"--api-sertifika", ""},
      {"--veritabani", "/var/relay.db"}, {"--veritabani", "host=db dbname=vori"},
      {"--dugum", ""}, {"--dugum", "Dugum"}, {"--dugum", "-a"}, {"--dugum", "a_b"}, {"--dugum", std::string(33, 'a')},
      {"--en-cok-baglanti", "0"},        {"--kaynak-basina-kayitsiz", "-1"}, {"--en-cok-anahtar", "x"},
  };
  for (const auto& d : durumlar) {
    // The cases share one assertion, so the trace names the command line that failed.
    SCOPED_TRACE(::testing::PrintToString(d));
    EXPECT_FALSE(AyarlariOku(d, "/home/ali", nullptr).Tamam());
  }
}

}  // namespace
}  // namespace yorvel::relay::test
