// "vpn_durumu": is a VPN connection up? The machine's network adapters are sorted by their interface
// type and by words in their description into VPN-like candidates, and a candidate counts as
// connected when it is up with a usable IPv4 address. The decisions and the summary live here; the
// adapter list comes from a reader of the platform.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::komut {

// One network adapter as the command sees it.
struct wtVpnBagdastirici {
  std::uint32_t tip = 0;    // IANA ifType: 23 PPP, 131 tunnel, 53 proprietary virtual, …
  std::uint32_t durum = 0;  // operational status; 1 = up
  bool ipv4 = false;        // a usable IPv4 unicast address (wtVpnIpv4Var)
  std::string aciklama;     // the description, lower-cased
};

// One unicast address of an adapter: IPv4 in the first four bytes, or sixteen IPv6 bytes.
struct VpnAdresi {
  bool ipv6 = false;
  std::array<std::uint8_t, 16> bayt{};
};

class VpnOkuyucu {
 public:
  virtual ~VpnOkuyucu() = default;
  // Every adapter, in the system's order; an empty list when the system reports none.
  virtual Beklenen<std::vector<wtVpnBagdastirici>> Bagdastiricilar() = 0;
};

// The reader of this platform.
std::shared_ptr<VpnOkuyucu> YerelVpnOkuyucu();

// Interface types that look like a VPN: PPP, tunnel, proprietary virtual.
inline constexpr std::uint32_t kVpnTipPpp = 23;
inline constexpr std::uint32_t kVpnTipTunel = 131;
inline constexpr std::uint32_t kVpnTipSanal = 53;

// Whether one of the addresses is an IPv4 address (or the IPv4 part of an IPv4-mapped IPv6 one)
// other than 0.0.0.0, 169.254.0.0/16 and 255.255.255.255.
bool wtVpnIpv4Var(std::span<const VpnAdresi> adresler);
// Whether `metin` is not empty and contains one of the lower-case `kelimeler`.
bool wtVpnIcerir(std::string_view metin, std::span<const std::string_view> kelimeler);
// "var" or "yok".
std::string_view wtVpnEvetHayir(bool deger);

// The one record of "vpn_durumu"; it never fails.
protokol::Sonuc vpnDurumu(VpnOkuyucu& okuyucu, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi vpnDurumuKomutu;

}  // namespace yorvel::komut
