/*
 * Decides the VPN state from the adapter list that a platform reader gives. An adapter is dropped
 * first when its description names an excluded kind. Otherwise it becomes a candidate through a
 * known client word, a VPN-like interface type, or a generic word, the last tried only when
 * neither of the others holds. Candidates that are up with a usable IPv4 address count as
 * connected. The counts become the record's fields and a shortened summary, and the registry entry
 * ties the handler to the platform's reader.
 */
#include "komut/vpn_durumu/vpn.h"

#include <string>

#include "komut/sonuc.h"

namespace yorvel::komut {
namespace {

using namespace std::string_view_literals;

// Matching is a substring search over the lower-cased description, so each entry must itself be
// lower case to match anything.
constexpr std::array kHaric = {
    "hyper-v"sv,  "vethernet"sv,    "vmware"sv,      "virtualbox"sv,   "virtual box"sv,
    "parallels"sv, "wsl"sv,         "docker"sv,      "loopback"sv,     "bluetooth"sv,
    "npcap"sv,    "wi-fi direct"sv, "wifi direct"sv, "kernel debug"sv, "teredo"sv,
    "isatap"sv,   "6to4"sv,         "pppoe"sv,       "ras async"sv,
};
// Pins the list length, so an entry added or lost without updating the count fails the build.
static_assert(kHaric.size() == 19);

constexpr std::array kUrun = {
    "forticlient"sv,  "fortinet"sv,      "fortissl"sv,              "openvpn"sv,
    "tap-windows"sv,  "tap-win32"sv,     "wintun"sv,                "wireguard"sv,
    "anyconnect"sv,   "cisco systems vpn"sv, "globalprotect"sv,     "palo alto"sv,
    "pulse secure"sv, "junipe"sv,        "ivanti secure"sv,         "netextender"sv,
    "sonicwall"sv,    "watchguard"sv,    "check point"sv,           "endpoint security vpn"sv,
    "sophos"sv,       "zscaler"sv,       "netskope"sv,              "barracuda"sv,
    "citrix virtual adapter"sv, "zerotier"sv, "tailscale"sv,        "softether"sv,
    "hamachi"sv,      "radmin vpn"sv,    "nordvpn"sv,               "expressvpn"sv,
    "surfshark"sv,    "protonvpn"sv,     "mullvad"sv,               "hotspot shield"sv,
};
static_assert(kUrun.size() == 36);

// The weakest evidence: it is consulted only when neither a client word nor a VPN type matched,
// and it never sets the client mark.
constexpr std::array kGenel = {"vpn"sv, "tunnel"sv, "tünel"sv, "wan miniport"sv, "secure connect"sv};

bool kullanilirIpv4(const std::uint8_t* a) {
  if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) return false;
  if (a[0] == 169 && a[1] == 254) return false;
  if (a[0] == 255 && a[1] == 255 && a[2] == 255 && a[3] == 255) return false;
  return true;
}

// Recognises ::ffff:a.b.c.d, which is ten zero bytes and then two 0xFF bytes, with the IPv4 part
// in bytes 12 to 15.
bool ipv4Eslenmis(const std::array<std::uint8_t, 16>& b) {
  for (int i = 0; i < 10; ++i) {
    if (b[i] != 0) return false;
  }
  return b[10] == 0xFF && b[11] == 0xFF;
}

}  // namespace

bool wtVpnIpv4Var(std::span<const VpnAdresi> adresler) {
  for (const auto& a : adresler) {
    if (!a.ipv6) {
      if (kullanilirIpv4(a.bayt.data())) return true;
    } else if (ipv4Eslenmis(a.bayt) && kullanilirIpv4(a.bayt.data() + 12)) {
      return true;
    }
  }
  return false;
}

bool wtVpnIcerir(std::string_view metin, std::span<const std::string_view> kelimeler) {
  // Without this check, an empty description would match an empty keyword, because find returns 0
  // for it.
  if (metin.empty()) return false;
  for (const auto k : kelimeler) {
    if (metin.find(k) != std::string_view::npos) return true;
  }
  return false;
}

std::string_view wtVpnEvetHayir(bool deger) { return deger ? "var" : "yok"; }

protokol::Sonuc vpnDurumu(VpnOkuyucu& okuyucu, const protokol::Komut& komut) {
  auto s = bosSonuc(komut);
  s.Ok = true;
  const auto liste = okuyucu.Bagdastiricilar();
  // An unreadable list and an empty one are treated alike: the command still succeeds, with state
  // bilinmiyor and all counts zero.
  if (!liste || liste->empty()) {
    s.Alanlar = {{"vpn", "bilinmiyor"}, {"aday_sayisi", 0}, {"bagli_sayisi", 0}, {"urun_isareti", false}};
    s.Ozet = "VPN durumu: bilinmiyor — ağ bağdaştırıcısı listesi okunamadı";
    return s;
  }
  std::int64_t aday = 0, bagli = 0;
  bool urunIsareti = false;
  for (const auto& b : *liste) {
    // Virtual switches, loopbacks and the like carry VPN-like types; the exclusions come first.
    if (wtVpnIcerir(b.aciklama, kHaric)) continue;
    const bool urun = wtVpnIcerir(b.aciklama, kUrun);
    const bool tip = b.tip == kVpnTipPpp || b.tip == kVpnTipTunel || b.tip == kVpnTipSanal;
    const bool genel = !urun && !tip && wtVpnIcerir(b.aciklama, kGenel);
    if (!urun && !tip && !genel) continue;
    ++aday;
    if (urun) urunIsareti = true;
    // Connected needs both operational status 1 and a usable IPv4 address; a candidate that is up
    // with only IPv6 stays unconnected.
    if (b.durum == 1 && b.ipv4) ++bagli;
  }
  // Any connected candidate wins outright. Example: three candidates, none up, one matched by a
  // client word, gives kurulu_bagli_degil.
  const std::string vpn = bagli >= 1 ? "bagli" : urunIsareti ? "kurulu_bagli_degil" : "yok";
  s.Alanlar = {{"vpn", vpn}, {"aday_sayisi", aday}, {"bagli_sayisi", bagli}, {"urun_isareti", urunIsareti}};
  s.Ozet = kisaltMetin("VPN durumu: " + vpn + " — aday bağdaştırıcı: " + std::to_string(aday) +
                       ", bağlı: " + std::to_string(bagli) + ", tanınan VPN istemcisi: " +
                       std::string(wtVpnEvetHayir(urunIsareti)));
  return s;
}

// Pairs the handler that fetches the VpnOkuyucu service with the installer that adds this
// platform's reader when one exists.
const KomutGirdisi vpnDurumuKomutu{&servisleIsle<VpnOkuyucu, &vpnDurumu>, &servisKur<VpnOkuyucu, &YerelVpnOkuyucu>};

}  // namespace yorvel::komut
