// The adapters of "vpn_durumu" on Linux: the interfaces of getifaddrs, each described by
// /sys/class/net/<name>:
// - tip: from "type" (ARPHRD): PPP → 23; none, IP-in-IP, SIT, GRE and their IPv6 kinds → 131
//   (tunnel); Ethernet → 6; loopback → 24; anything else, or an unreadable file → 1 (other);
// - durum: 1 (up) when IFF_UP and IFF_RUNNING are both set, else 2 (down);
// - aciklama: the name and its link kind, lower-cased ("wg0 wireguard", "tun0 tun"). The kind is the
//   DEVTYPE of "uevent" when the driver sets one, "tun" for a tun/tap device (it has "tun_flags"),
//   else the name of the driver that "device/driver" links to ("eth0 e1000e"); the name alone
//   without any of these.
#include "komut/vpn_durumu/vpn_linux.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/dosya.h"
#include "platform/hata_linux.h"

namespace yorvel::komut {
namespace {

constexpr unsigned kArphrdEther = 1;
constexpr unsigned kArphrdPpp = 512;
constexpr unsigned kArphrdTunnel = 768;
constexpr unsigned kArphrdTunnel6 = 769;
constexpr unsigned kArphrdLoopback = 772;
constexpr unsigned kArphrdSit = 776;
constexpr unsigned kArphrdIpGre = 778;
constexpr unsigned kArphrdIp6Gre = 823;
constexpr unsigned kArphrdNone = 0xFFFE;

std::uint32_t ianaTipi(const Beklenen<std::string>& metin) {
  if (!metin) return 1;
  unsigned arphrd = 0;
  const char* bas = metin->data();
  const char* son = bas + metin->size();
  const auto [kalan, hata] = std::from_chars(bas, son, arphrd);
  if (hata != std::errc() || (kalan != son && *kalan != '\n')) return 1;
  switch (arphrd) {
    case kArphrdPpp:
      return kVpnTipPpp;
    case kArphrdNone:
    case kArphrdTunnel:
    case kArphrdTunnel6:
    case kArphrdSit:
    case kArphrdIpGre:
    case kArphrdIp6Gre:
      return kVpnTipTunel;
    case kArphrdEther:
      return 6;
    case kArphrdLoopback:
      return 24;
    default:
      return 1;
  }
}

std::string baglantiTuru(const std::string& klasor) {
  if (const auto uevent = platform::DosyaOku(klasor + "/uevent")) {
    std::istringstream satirlar(*uevent);
    std::string satir;
    while (std::getline(satirlar, satir)) {
      if (satir.rfind("DEVTYPE=", 0) == 0 && satir.size() > 8) return satir.substr(8);
    }
  }
  struct stat st {};
  if (::stat((klasor + "/tun_flags").c_str(), &st) == 0) return "tun";
  char hedef[4096];
  const ssize_t n = ::readlink((klasor + "/device/driver").c_str(), hedef, sizeof hedef - 1);
  if (n > 0) {
    const std::string_view yol(hedef, static_cast<std::size_t>(n));
    const auto bolu = yol.rfind('/');
    return std::string(bolu == std::string_view::npos ? yol : yol.substr(bolu + 1));
  }
  return {};
}

std::string kucukHarf(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

class LinuxVpn final : public VpnOkuyucu {
 public:
  LinuxVpn(std::string kok, VpnArayuzKaynagi arayuzler)
      : kok_(std::move(kok)), arayuzler_(std::move(arayuzler)) {
    if (kok_.empty() || kok_.back() != '/') kok_ += '/';
  }

  Beklenen<std::vector<wtVpnBagdastirici>> Bagdastiricilar() override {
    auto arayuzler = arayuzler_();
    if (!arayuzler) return arayuzler.hata();
    std::vector<wtVpnBagdastirici> liste;
    liste.reserve(arayuzler->size());
    for (const auto& a : *arayuzler) {
      // A name with a slash or a dot-only name could leave the class folder.
      const bool guvenli = !a.ad.empty() && a.ad.find('/') == std::string::npos && a.ad != "." &&
                           a.ad != "..";
      const std::string klasor = kok_ + "sys/class/net/" + a.ad;
      wtVpnBagdastirici b;
      b.tip = guvenli ? ianaTipi(platform::DosyaOku(klasor + "/type")) : 1;
      b.durum = (a.bayraklar & IFF_UP) != 0 && (a.bayraklar & IFF_RUNNING) != 0 ? 1 : 2;
      b.ipv4 = wtVpnIpv4Var(a.adresler);
      const std::string tur = guvenli ? baglantiTuru(klasor) : std::string();
      b.aciklama = kucukHarf(tur.empty() ? a.ad : a.ad + " " + tur);
      liste.push_back(std::move(b));
    }
    return liste;
  }

 private:
  std::string kok_;
  VpnArayuzKaynagi arayuzler_;
};

}  // namespace

Beklenen<std::vector<VpnArayuzu>> VpnArayuzleriniOku() {
  ifaddrs* bas = nullptr;
  if (getifaddrs(&bas) != 0) {
    return platform::SistemHatasi("komut: ağ arayüzleri okunamadı", errno);
  }
  std::vector<VpnArayuzu> liste;
  for (const ifaddrs* i = bas; i != nullptr; i = i->ifa_next) {
    if (i->ifa_name == nullptr) continue;
    auto it = std::find_if(liste.begin(), liste.end(),
                           [&](const VpnArayuzu& a) { return a.ad == i->ifa_name; });
    if (it == liste.end()) {
      liste.push_back({i->ifa_name, i->ifa_flags, {}});
      it = liste.end() - 1;
    }
    if (i->ifa_addr == nullptr) continue;
    VpnAdresi adres;
    if (i->ifa_addr->sa_family == AF_INET) {
      const auto* a4 = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      std::memcpy(adres.bayt.data(), &a4->sin_addr, 4);
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      const auto* a6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
      adres.ipv6 = true;
      std::memcpy(adres.bayt.data(), &a6->sin6_addr, 16);
    } else {
      continue;
    }
    it->adresler.push_back(adres);
  }
  freeifaddrs(bas);
  return liste;
}

std::shared_ptr<VpnOkuyucu> LinuxVpnOkuyucu(std::string kok, VpnArayuzKaynagi arayuzler) {
  return std::make_shared<LinuxVpn>(std::move(kok), std::move(arayuzler));
}

std::shared_ptr<VpnOkuyucu> YerelVpnOkuyucu() { return LinuxVpnOkuyucu("/", &VpnArayuzleriniOku); }

}  // namespace yorvel::komut
