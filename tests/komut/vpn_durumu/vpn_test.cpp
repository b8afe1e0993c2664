/*
 * Tests how vpnDurumu sorts the adapter list of a fake VpnOkuyucu into a vpn state, counts of
 * candidate and connected adapters, and a product flag. It also checks the summary text built from
 * those same four values. The last test covers wtVpnIpv4Var, which decides from an adapter's
 * address list whether the adapter has a usable IPv4 address.
 */
#include "komut/vpn_durumu/vpn.h"

#include <gtest/gtest.h>

#include "sahte.h"

namespace yorvel::komut {
namespace {

using protokol::Harita;
using test::KomutYap;

// Returns the stored list; the default empty list is enough to make the state unknown.
struct SahteVpn final : VpnOkuyucu {
  Beklenen<std::vector<wtVpnBagdastirici>> liste = std::vector<wtVpnBagdastirici>{};
  Beklenen<std::vector<wtVpnBagdastirici>> Bagdastiricilar() override { return liste; }
};

constexpr std::uint32_t kEthernet = 6;
// The durum values a case gives an adapter; only kAcik together with an IPv4 address makes an
// adapter connected.
constexpr std::uint32_t kAcik = 1, kKapali = 2;

TEST(VpnDurumu, BagdastiricilardanKayitVeOzet) {
  // A connected adapter must be up and have an IPv4 address. A candidate that is down or lacks an
  // address gives kurulu_bagli_degil only when a product name is recognised, and yok otherwise.
  // Exclusion words are checked before the type and override a product name. A generic word such
  // as tünel makes a candidate without a product, and a tunnel type counts even with no
  // description.
  const struct {
    const char* ad;
    std::vector<wtVpnBagdastirici> liste;
    const char* vpn;
    int aday, bagli;
    bool urun;
  } durumlar[] = {
      {"urun adi, acik, adresli", {{kEthernet, kAcik, true, "wireguard tunnel"}}, "bagli", 1, 1, true},
      {"urun adi, kapali", {{kEthernet, kKapali, true, "fortinet sslvpn forticlient"}},
       "kurulu_bagli_degil", 1, 0, true},
      {"urun adi, acik ama adressiz", {{kEthernet, kAcik, false, "openvpn data channel"}},
       "kurulu_bagli_degil", 1, 0, true},
      {"PPP yalniz baglanti-yerel adresle", {{kVpnTipPpp, kAcik, false, "ppp adapter"}}, "yok", 1, 0,
       false},
      {"dislama tip sinamasindan once", {{kVpnTipSanal, kAcik, true, "hyper-v virtual ethernet adapter"}},
       "yok", 0, 0, false},
      {"dislama urun adini da ezer", {{kEthernet, kAcik, true, "docker wireguard bridge"}}, "yok", 0, 0,
       false},
      {"genel kelime", {{kEthernet, kKapali, false, "wan miniport (ikev2)"}}, "yok", 1, 0, false},
      {"genel kelime ile bagli", {{kEthernet, kAcik, true, "şirket tünel bağdaştırıcısı"}}, "bagli", 1, 1,
       false},
      {"aciklamasiz tunel tipi", {{kVpnTipTunel, kAcik, true, ""}}, "bagli", 1, 1, false},
      {"aciklamasiz sıradan bagdastirici", {{kEthernet, kAcik, true, ""}}, "yok", 0, 0, false},
      {"birden cok",
       {{kEthernet, kAcik, true, "intel(r) ethernet connection i219-lm"},
        {kVpnTipTunel, kAcik, true, "vpn tunnel"},
        {kEthernet, kKapali, false, "tap-windows adapter v9"},
        {24, kAcik, true, "software loopback interface 1"}},
       "bagli", 2, 1, true},
  };
  // In the mixed list the plain Intel adapter and the loopback are not candidates, the tunnel and
  // TAP adapters are, and only the tunnel is connected.
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteVpn okuyucu;
    okuyucu.liste = d.liste;
    const auto s = vpnDurumu(okuyucu, KomutYap("vpn_durumu"));
    EXPECT_TRUE(s.Ok);
    EXPECT_EQ(s.Alanlar, (Harita{{"vpn", d.vpn},
                                 {"aday_sayisi", d.aday},
                                 {"bagli_sayisi", d.bagli},
                                 {"urun_isareti", d.urun}}));
    // The summary repeats the four fields in a fixed wording, so any change to the field values
    // also changes it.
    EXPECT_EQ(s.Ozet, std::string("VPN durumu: ") + d.vpn + " — aday bağdaştırıcı: " +
                          std::to_string(d.aday) + ", bağlı: " + std::to_string(d.bagli) +
                          ", tanınan VPN istemcisi: " + (d.urun ? "var" : "yok"));
  }
}

// An empty list is treated like an unreadable one: both give bilinmiyor with zero counts and the
// same summary.
TEST(VpnDurumu, ListeYokVeyaBossaBilinmiyor) {
  for (const bool hata : {false, true}) {
    SahteVpn okuyucu;
    if (hata) okuyucu.liste = test::Okunamadi();
    const auto s = vpnDurumu(okuyucu, KomutYap("vpn_durumu"));
    EXPECT_TRUE(s.Ok);
    EXPECT_EQ(s.Alanlar, (Harita{{"vpn", "bilinmiyor"},
                                 {"aday_sayisi", 0},
                                 {"bagli_sayisi", 0},
                                 {"urun_isareti", false}}));
    EXPECT_EQ(s.Ozet, "VPN durumu: bilinmiyor — ağ bağdaştırıcısı listesi okunamadı");
  }
}

// Sets the first four bytes of bayt and leaves ipv6 false.
VpnAdresi v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  VpnAdresi r;
  r.bayt = {a, b, c, d};
  return r;
}

// Marks the address as IPv6 and fills all 16 bytes.
VpnAdresi v6(std::array<std::uint8_t, 16> bayt) {
  VpnAdresi r;
  r.ipv6 = true;
  r.bayt = bayt;
  return r;
}

// Zero, link-local 169.254.x.x and broadcast addresses do not count, while 169.253.x.x does, and
// one good address among bad ones is enough. An IPv4-mapped IPv6 address (::ffff:a.b.c.d) is
// judged by its last four bytes. A plain IPv6 address does not count, and neither does one whose
// prefix differs from the mapped form, as in the last IPv6 case.
TEST(VpnDurumu, KullanilirIpv4Adresi) {
  const struct {
    const char* ad;
    std::vector<VpnAdresi> adresler;
    bool var;
  } durumlar[] = {
      {"ozel ag", {v4(10, 8, 0, 2)}, true},
      {"belirsiz", {v4(0, 0, 0, 0)}, false},
      {"baglanti-yerel", {v4(169, 254, 10, 1)}, false},
      {"baglanti-yerelin komsusu", {v4(169, 253, 10, 1)}, true},
      {"yayin", {v4(255, 255, 255, 255)}, false},
      {"once kotu sonra iyi", {v4(169, 254, 0, 1), v4(192, 168, 1, 5)}, true},
      {"IPv4 eslenmis", {v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 8, 0, 2})}, true},
      {"IPv4 eslenmis baglanti-yerel", {v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 169, 254, 0, 2})}, false},
      {"yalniz IPv6", {v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})}, false},
      {"eslenmise benzeyen", {v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 10, 8, 0, 2})}, false},
      {"adressiz", {}, false},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    EXPECT_EQ(wtVpnIpv4Var(d.adresler), d.var);
  }
}

}  // namespace
}  // namespace yorvel::komut
