// "proxy_hosts_tani": the settings that silently redirect the user's web traffic — the browser
// proxy of the user, the machine-wide WinHTTP proxy and the hosts file — and optionally whether the
// hosts file names a given host. The decisions, the hosts parsing and the summary live here; the
// raw readings come from a reader of the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::komut {

// The browser proxy settings of the user as stored.
struct TarayiciVekilAyari {
  // Whether the proxy is switched on: nothing when the setting is absent, an error when it
  // cannot be read or is not a number.
  Beklenen<std::optional<std::uint64_t>> etkin = std::optional<std::uint64_t>();
  std::optional<std::string> sunucu;     // the proxy address, when set as a text
  std::optional<std::string> pacAdresi;  // the automatic configuration (PAC) address, likewise
};

// The first bytes of the hosts file.
struct HostsIcerigi {
  std::string veri;          // at most the limit asked for, from the start
  bool dahaBuyuk = false;    // the file is larger than the limit
  bool okumaHatasi = false;  // reading stopped at an error before the limit or the end
};

class ProxyHostsOkuyucu {
 public:
  virtual ~ProxyHostsOkuyucu() = default;
  // An error when the place of the settings cannot be opened.
  virtual Beklenen<TarayiciVekilAyari> TarayiciVekili() = 0;
  // The size in bytes of the stored WinHTTP proxy settings: nothing when the value is absent, an
  // error when its key is missing or unreadable or the value cannot be read.
  virtual Beklenen<std::optional<std::uint64_t>> WinHttpBoyu() = 0;
  // At most `sinir` bytes of the hosts file; an error when it cannot be found or opened.
  virtual Beklenen<HostsIcerigi> Hosts(std::size_t sinir) = 0;
};

// The reader of this platform.
std::shared_ptr<ProxyHostsOkuyucu> YerelProxyHostsOkuyucu();

// The part of the hosts file that is examined.
inline constexpr std::size_t kHostsBaytSiniri = 262144;
inline constexpr std::size_t kHostsSatirSiniri = 20000;
// Longest line (its carriage return included) that the reading takes; a longer one stops it.
inline constexpr std::size_t kHostsSatirBoyu = 65535;

struct HostsTarama {
  std::int64_t kayit = 0;  // entry lines: two fields or more once the comment is cut
  bool bulundu = false;    // the target is one of the names of an entry line
  bool kismi = false;      // only a part of the file was examined
};

// A host name for comparison: white space trimmed, ASCII lower-cased, one trailing "." removed.
std::string wtProxyHedefNormal(std::string_view metin);
// Counts the entry lines of the hosts file's first bytes and looks for `hedef` (normalised; empty:
// none) among the names.
HostsTarama HostsTara(const HostsIcerigi& icerik, std::string_view hedef);
// The summary label of a state word.
std::string_view wtProxyTr(std::string_view kelime);

// The one record of "proxy_hosts_tani"; it never fails.
protokol::Sonuc proxyHostsTani(ProxyHostsOkuyucu& okuyucu, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi proxyHostsTaniKomutu;

}  // namespace yorvel::komut
