// The Linux adapter reader over a sysfs fixture and a given interface list, and once over this
// machine's own interfaces.
#include "komut/vpn_durumu/vpn_linux.h"

#include <net/if.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ortak/gecici_dizin.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

namespace fs = std::filesystem;

// Builds a fake sysfs tree under a temporary root that the reader is pointed at; Yaz writes one
// file under sys/class/net/<interface>.
struct SysKoku {
  yorvel::test::GeciciDizin dizin{"yorvel-vpn"};
  fs::path kok = dizin.Yol();
  void Yaz(const std::string& arayuz, const std::string& dosya, const std::string& icerik) {
    dizin.Yaz("sys/class/net/" + arayuz + "/" + dosya, icerik);
  }
  // Makes device/driver a symbolic link with a relative target; the expected descriptions show
  // that the reader uses the last part of that target, lower-cased.
  void Bagla(const std::string& arayuz, const std::string& hedef) {
    const auto klasor = kok / "sys/class/net" / arayuz / "device";
    fs::create_directories(klasor);
    fs::create_symlink(hedef, klasor / "driver");
  }
};

VpnAdresi v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  VpnAdresi r;
  r.bayt = {a, b, c, d};
  return r;
}

// wg0 takes its description word from DEVTYPE in uevent and tun0 from having a tun_flags file,
// while ppp0's uevent without DEVTYPE adds nothing.
TEST(LinuxVpn, TipAciklamaVeDurumSysKlasorunden) {
  SysKoku s;
  s.Yaz("wg0", "type", "65534\n");
  s.Yaz("wg0", "uevent", "DEVTYPE=wireguard\nINTERFACE=wg0\nIFINDEX=5\n");
  s.Yaz("tun0", "type", "65534\n");
  s.Yaz("tun0", "tun_flags", "0x1001\n");
  s.Yaz("ppp0", "type", "512\n");
  s.Yaz("ppp0", "uevent", "INTERFACE=ppp0\n");
  s.Yaz("Eth0", "type", "1\n");
  s.Bagla("Eth0", "../../../../bus/pci/drivers/E1000e");
  s.Yaz("sit0", "type", "776\n");
  s.Yaz("lo", "type", "772\n");
  s.Yaz("bozuk0", "type", "ethernet\n");
  // Only an interface with both flags counts as up (durum 1); tun0 with IFF_UP alone and sit0 with
  // no flags get 2.
  const unsigned acik = IFF_UP | IFF_RUNNING;
  // The list order is kept in the result. An interface still appears, with tip 1 and its bare name
  // as description, when its type file is not a number (bozuk0), when it has no sysfs folder
  // (kayip0), or when its name is '..'.
  const std::vector<VpnArayuzu> arayuzler = {
      {"lo", acik | IFF_LOOPBACK, {v4(127, 0, 0, 1)}},
      {"Eth0", acik, {v4(192, 168, 1, 20)}},
      {"wg0", acik, {v4(10, 8, 0, 2)}},
      {"tun0", IFF_UP, {v4(10, 9, 0, 2)}},
      {"ppp0", acik, {v4(169, 254, 3, 3)}},
      {"sit0", 0, {}},
      {"bozuk0", acik, {}},
      {"kayip0", acik, {}},  // in getifaddrs, not in the sysfs fixture
      {"..", acik, {}},
  };
  // The interface list comes from a lambda, so the test controls the interfaces while the reader
  // reads its sysfs files under the fixture root.
  auto okuyucu = LinuxVpnOkuyucu(s.kok.string(), [&] { return Beklenen(arayuzler); });
  const auto liste = okuyucu->Bagdastiricilar();
  ASSERT_TRUE(liste.Tamam()) << liste.hata().Metin();
  // ipv4 is false for ppp0 because its only address is link-local, while the loopback address of
  // lo counts.
  const struct {
    std::uint32_t tip, durum;
    bool ipv4;
    const char* aciklama;
  } beklenen[] = {
      {24, 1, true, "lo"},          {6, 1, true, "eth0 e1000e"}, {131, 1, true, "wg0 wireguard"},
      {131, 2, true, "tun0 tun"},   {23, 1, false, "ppp0"},      {131, 2, false, "sit0"},
      {1, 1, false, "bozuk0"},      {1, 1, false, "kayip0"},     {1, 1, false, ".."},
  };
  ASSERT_EQ(liste->size(), std::size(beklenen));
  for (std::size_t i = 0; i < liste->size(); ++i) {
    SCOPED_TRACE(beklenen[i].aciklama);
    const auto& b = (*liste)[i];
    EXPECT_EQ(b.tip, beklenen[i].tip);
    EXPECT_EQ(b.durum, beklenen[i].durum);
    EXPECT_EQ(b.ipv4, beklenen[i].ipv4);
    EXPECT_EQ(b.aciklama, beklenen[i].aciklama);
  }
  // Only wg0 is both up and has a usable IPv4 address, so bagli_sayisi is 1, and its wireguard
  // description sets urun_isareti.
  const auto sonuc = vpnDurumu(*okuyucu, test::KomutYap("vpn_durumu"));
  EXPECT_EQ(sonuc.Alanlar, (protokol::Harita{{"vpn", "bagli"},
                                              {"aday_sayisi", 4},
                                              {"bagli_sayisi", 1},
                                              {"urun_isareti", true}}));
}

TEST(LinuxVpn, ArayuzListesiOkunamazsaHata) {
  // An error from the interface list is passed through, and vpnDurumu turns it into vpn
  // bilinmiyor.
  auto okuyucu = LinuxVpnOkuyucu("/", [] { return Beklenen<std::vector<VpnArayuzu>>(test::Okunamadi()); });
  EXPECT_FALSE(okuyucu->Bagdastiricilar().Tamam());
  EXPECT_EQ(vpnDurumu(*okuyucu, test::KomutYap("vpn_durumu")).Alanlar.at("vpn"), protokol::Deger("bilinmiyor"));
}

TEST(LinuxVpn, BuMakineninArayuzleri) {
  const auto arayuzler = VpnArayuzleriniOku();
  ASSERT_TRUE(arayuzler.Tamam()) << arayuzler.hata().Metin();
  std::vector<std::string> adlar;
  for (const auto& a : *arayuzler) adlar.push_back(a.ad);
  // Compares the interface names with the kernel's own list. Comparing sorted vectors also
  // requires each interface to appear once, not once per address.
  struct if_nameindex* dizin = ::if_nameindex();
  ASSERT_NE(dizin, nullptr);
  std::vector<std::string> sistem;
  // The array ends with an entry whose index is 0.
  for (const struct if_nameindex* i = dizin; i->if_index != 0; ++i) sistem.emplace_back(i->if_name);
  if_freenameindex(dizin);
  std::sort(adlar.begin(), adlar.end());
  std::sort(sistem.begin(), sistem.end());
  EXPECT_EQ(adlar, sistem);

  // The local reader must return one adapter per interface in the same order, with each
  // description starting with the interface name.
  const auto liste = YerelVpnOkuyucu()->Bagdastiricilar();
  ASSERT_TRUE(liste.Tamam());
  ASSERT_EQ(liste->size(), arayuzler->size());
  for (std::size_t i = 0; i < liste->size(); ++i) {
    EXPECT_EQ((*liste)[i].aciklama.rfind((*arayuzler)[i].ad, 0), 0u) << (*liste)[i].aciklama;
    if ((*arayuzler)[i].ad == "lo") {
      EXPECT_EQ((*liste)[i].tip, 24u);
    }
  }
}

}  // namespace
}  // namespace yorvel::komut
