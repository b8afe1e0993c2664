/*
 * Tests the network diagnosis command against a fake resolver and connector, along with the IP
 * text parser and the background wait helper next to it. The AgTani fixture shares one SahteAg
 * between the test and the executor. A test sets what the look-up and the connection return, then
 * reads which names were asked and which address, port and timeout were dialled. Each executor
 * keeps a per-session run quota, which caps how many runs one fixture test can make.
 */
#include "komut/ag_tani/ag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "komut/arka_is.h"
#include "komut/ip.h"
#include "ortak/hata_eslesme.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

using namespace std::chrono_literals;
using test::KomutYap;
using test::Okunamadi;
using test::SahteAg;
using test::SahteServisler;
using protokol::Harita;

protokol::Komut agTaniKomutu(std::string hedef = "example.com", int port = 443) {
  return KomutYap("ag_tani", {{"hedef", std::move(hedef)}, {"port", port}});
}

struct AgTani : ::testing::Test {
  std::shared_ptr<SahteAg> ag = std::make_shared<SahteAg>();
  YurutucuPtr y = YeniYurutucu(false, SahteServisler(nullptr, ag));

  // Uses a context on the fake's clock, so reported durations come from the fake. It also checks
  // that exactly one result came back and that it passes the protocol's own validation.
  protokol::Sonuc Calistir(const protokol::Komut& k = agTaniKomutu()) {
    auto sonuclar = y->Yurut(Baglam::Arka(ag->saat), k);
    EXPECT_EQ(sonuclar.size(), 1u);
    EXPECT_TAMAM(sonuclar[0].Dogrula());
    return sonuclar[0];
  }
};

TEST_F(AgTani, PortAcik) {
  const auto s = Calistir(agTaniKomutu("example.com", 8443));
  EXPECT_TRUE(s.Ok);
  EXPECT_EQ(s.Alanlar, (Harita{{"dns_ok", true}, {"tcp_ok", true}, {"sure_ms", 120}}));
  EXPECT_EQ(s.Ozet, "DNS çözüldü, 8443 portu açık (120 ms)");
  EXPECT_EQ(ag->sorulanlar, std::vector<std::string>{"example.com"});
  ASSERT_EQ(ag->aramalar.size(), 1u);
  EXPECT_EQ(ag->aramalar[0].adres, "93.184.216.34");
  EXPECT_EQ(ag->aramalar[0].port, 8443);
  EXPECT_EQ(ag->aramalar[0].sure, 3000ms);
}

TEST_F(AgTani, PortKapaliYaDaZamanAsimi) {
  ag->baglanti = Hata::Yeni("bağlantı reddedildi");
  // The fake spends 3000 ms on the refused attempt, and that figure becomes sure_ms. A refusal and
  // a timeout share one summary.
  ag->baglantiSuresi = 3000ms;
  const auto s = Calistir(agTaniKomutu("example.com", 22));
  EXPECT_TRUE(s.Ok);
  EXPECT_EQ(s.Alanlar, (Harita{{"dns_ok", true}, {"tcp_ok", false}, {"sure_ms", 3000}}));
  EXPECT_EQ(s.Ozet, "DNS çözüldü, 22 portu kapalı ya da erişilemiyor");
}

TEST_F(AgTani, CozumBasarisiz) {
  // A failed look-up and a look-up that returns no address are treated alike: dns_ok is false,
  // sure_ms is 0 and nothing is dialled.
  for (auto cozum : {Beklenen<std::vector<std::string>>(Okunamadi()),
                     Beklenen<std::vector<std::string>>(std::vector<std::string>{})}) {
    ag->cozum = cozum;
    const auto s = Calistir();
    EXPECT_TRUE(s.Ok);
    EXPECT_EQ(s.Alanlar, (Harita{{"dns_ok", false}, {"tcp_ok", false}, {"sure_ms", 0}}));
    EXPECT_EQ(s.Ozet, "DNS çözümü başarısız");
  }
  EXPECT_TRUE(ag->aramalar.empty());
}

TEST_F(AgTani, YalnizYasakAdreslerHedefYasak) {
  // Loopback, private, link-local and unparseable addresses are all refused. With none left, the
  // run fails with hedef_yasak, reports no fields and makes no dial.
  ag->cozum = std::vector<std::string>{"127.0.0.1", "::1", "10.1.2.3", "fe80::1", "bozuk"};
  const auto s = Calistir();
  EXPECT_FALSE(s.Ok);
  EXPECT_EQ(s.Hata, "hedef_yasak");
  EXPECT_TRUE(s.Alanlar.empty());
  EXPECT_TRUE(s.Ozet.empty());
  EXPECT_TRUE(ag->aramalar.empty());
}

TEST_F(AgTani, IlkIzinliAdresDenenir) {
  ag->cozum = std::vector<std::string>{"127.0.0.1", "192.168.1.1", "2001:DB8:0:0:0:0:0:1", "8.8.8.8"};
  Calistir();
  ASSERT_EQ(ag->aramalar.size(), 1u);
  EXPECT_EQ(ag->aramalar[0].adres, "2001:db8::1");
}

TEST_F(AgTani, KotaOturumBasinaOnDur) {
  // Failed and refused runs count too.
  ag->cozum = std::vector<std::string>{"127.0.0.1"};
  // Five forbidden runs plus five failed look-ups make ten runs, which use up the quota.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Calistir().Hata, "hedef_yasak");
  ag->cozum = Okunamadi();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Calistir().Ok);
  // Rejected parameters never reach the handler and take nothing.
  EXPECT_EQ(Calistir(agTaniKomutu("example.com", 0)).Hata, "gecersiz_parametre");

  // The quota is checked before resolution, so the refused runs below ask the resolver nothing.
  const auto sorulan = ag->sorulanlar.size();
  for (int i = 0; i < 3; ++i) {
    const auto s = Calistir();
    EXPECT_FALSE(s.Ok);
    EXPECT_EQ(s.Hata, "ag_tani_kotasi_doldu");
    EXPECT_TRUE(s.Alanlar.empty());
  }
  EXPECT_EQ(ag->sorulanlar.size(), sorulan);

  // A new session has a quota of its own.
  auto yeni = YeniYurutucu(false, SahteServisler(nullptr, ag));
  EXPECT_TRUE(yeni->Yurut(Baglam::Arka(), agTaniKomutu())[0].Ok);
}

TEST_F(AgTani, EsZamanliCalismalarKotayiAsmaz) {
  std::atomic<int> kotaDisi{0}, kotaIci{0};
  std::vector<std::thread> isler;
  // Twenty-four parallel runs share one executor, and exactly kAgTaniKotasi of them must get past
  // the quota, so checking and taking a slot must not race. Any result other than the quota error
  // counts as inside the quota.
  for (int i = 0; i < 24; ++i) {
    isler.emplace_back([&] {
      const auto s = y->Yurut(Baglam::Arka(), agTaniKomutu());
      (s[0].Hata == "ag_tani_kotasi_doldu" ? kotaDisi : kotaIci)++;
    });
  }
  for (auto& t : isler) t.join();
  EXPECT_EQ(kotaIci.load(), kAgTaniKotasi);
  EXPECT_EQ(kotaDisi.load(), 24 - kAgTaniKotasi);
}

// Expected text: a run of two or more zero groups becomes "::" at the first longest run, and hex
// is lower-case without leading zeros. An IPv4-mapped address prints as dotted IPv4, while other
// embedded IPv4 prints as hex.
TEST(IPAdres, CozumleVeYaz) {
  const struct {
    const char* girdi;
    const char* metin;  // "" when the text is no address
  } durumlar[] = {
      {"1.2.3.4", "1.2.3.4"},
      {"255.255.255.255", "255.255.255.255"},
      {"::", "::"},
      {"1::", "1::"},
      {"::2:3", "::2:3"},
      {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},
      {"1:0:0:2:0:0:3:4", "1::2:0:0:3:4"},  // the first of two equal runs
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},  // a single zero group stays
      {"2001:DB8::0001", "2001:db8::1"},
      {"0:0:0:0:0:ffff:102:304", "1.2.3.4"},
      {"::1.2.3.4", "::102:304"},
      {"64:ff9b::192.0.2.33", "64:ff9b::c000:221"},
      {"1.2.3", ""},
      {"1.2.3.4.5", ""},
      {"256.1.1.1", ""},
      {"01.2.3.4", ""},
      {"1.2.3.4 ", ""},
      {"1..2.3", ""},
      {"1:2:3:4:5:6:7:8:9", ""},
      {"1:2:3:4:5:6:7", ""},
      {"1::2::3", ""},
      {":::", ""},
      {"1:", ""},
      {":1", ""},
      {"12345::", ""},
      {"g::1", ""},
      {"::ffff:1.2.3", ""},
      {"1.2.3.4::", ""},
      {"1:2:3:4:5:6:7::8", ""},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.girdi);
    const auto ip = IPCoz(d.girdi);
    if (*d.metin == '\0') {
      EXPECT_FALSE(ip.has_value());
    } else {
      ASSERT_TRUE(ip.has_value());
      EXPECT_EQ(ip->Metin(), d.metin);
    }
  }
}

// basladi holds the cancel back until the blocking call has started. The wait then ends with
// ErrIptal while the call still blocks, and serbest frees the call afterwards instead of letting
// it sleep out 10 s.
TEST(ArkadaBekle, BaglamBitinceBeklemeyiBirakir) {
  auto serbest = Sinyal::Yeni();
  auto basladi = Sinyal::Yeni();
  auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
  // Cancelled while the call runs.
  std::thread iptalci([iptal = iptal, basladi] {
    basladi->Bekle();
    iptal();
  });
  const auto sonuc = arkadaBekle<int>(baglam, "ad çözümü", [serbest, basladi]() -> Beklenen<int> {
    basladi->Ver();
    serbest->Bekle(10s);  // a call that cannot be cancelled
    return 1;
  });
  iptalci.join();
  ASSERT_FALSE(sonuc.Tamam());
  EXPECT_TRUE(sonuc.hata().Iceriyor(ErrIptal()));
  serbest->Ver();

  // A context that is never cancelled passes the call's value or error straight through.
  EXPECT_EQ(*arkadaBekle<int>(Baglam::Arka(), "x", [] { return Beklenen<int>(7); }), 7);
  const auto hata = arkadaBekle<int>(Baglam::Arka(), "x", [] { return Beklenen<int>(Okunamadi()); });
  EXPECT_EQ(hata.hata().Metin(), "okunamadı");
}

}  // namespace
}  // namespace yorvel::komut
