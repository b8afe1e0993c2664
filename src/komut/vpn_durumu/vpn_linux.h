// The parts of the Linux adapter reader: the interface list of getifaddrs, and the reader over it
// and over the sysfs network classes of a root folder (a fixture in tests).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "komut/vpn_durumu/vpn.h"

namespace yorvel::komut {

struct VpnArayuzu {
  std::string ad;
  unsigned bayraklar = 0;  // IFF_* of the interface
  std::vector<VpnAdresi> adresler;
};

using VpnArayuzKaynagi = std::function<Beklenen<std::vector<VpnArayuzu>>()>;

// Every interface that getifaddrs reports, in the order each first appears, with its IPv4 and IPv6
// addresses.
Beklenen<std::vector<VpnArayuzu>> VpnArayuzleriniOku();

// The reader over `arayuzler`, with types and link kinds from `kok`/sys/class/net ("/" on the
// machine).
std::shared_ptr<VpnOkuyucu> LinuxVpnOkuyucu(std::string kok, VpnArayuzKaynagi arayuzler);

}  // namespace yorvel::komut
