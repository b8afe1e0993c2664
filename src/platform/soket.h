// TCP and UDP sockets for the diagnostics: the system resolver, a connection attempt bounded by a
// time limit and a context that hands back the connected socket, reads and writes that wait no
// longer than a deadline or the context, and the local address of a route. The socket is
// non-blocking once connected; every wait here also ends when the context ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::platform {

using SonTarih = std::chrono::steady_clock::time_point;
// The deadline `sure` from now, on the system's steady clock (never a test clock: the operating
// system waits for it).
SonTarih SonTarihSonra(std::chrono::milliseconds sure);

// The owner of a socket (a descriptor on Linux, a SOCKET on Windows): move-only, closed once on
// every path out of its scope.
class Soket {
 public:
  static constexpr std::intptr_t kYok = -1;

  Soket() = default;
  explicit Soket(std::intptr_t tutamak) : t_(tutamak) {}
  Soket(const Soket&) = delete;
  Soket& operator=(const Soket&) = delete;
  Soket(Soket&& o) noexcept : t_(std::exchange(o.t_, kYok)) {}
  Soket& operator=(Soket&& o) noexcept {
    if (this != &o) {
      Kapat();
      t_ = std::exchange(o.t_, kYok);
    }
    return *this;
  }
  ~Soket() { Kapat(); }

  std::intptr_t Al() const { return t_; }
  explicit operator bool() const { return t_ != kYok; }
  void Kapat();

 private:
  std::intptr_t t_ = kYok;
};

// The text of an address as the system holds it, `uzunluk` bytes in network order: dotted quad
// for 4 bytes, the compressed lower-case form for 16 (with a trailing dotted quad for an
// IPv4-mapped address); "" for any other length.
std::string AdresMetni(const void* ham, std::size_t uzunluk);

// The host's addresses as texts, in the system resolver's order (TCP addresses, each once as the
// resolver gives it). Blocks as long as the resolver does: run it on a worker when the caller
// must be able to give up.
Beklenen<std::vector<std::string>> AdCoz(const std::string& host);

// A TCP connection to a numeric address (never a name: nothing is looked up again). Gives up after
// `sure` or when the context ends, whichever comes first.
Beklenen<Soket> TcpBaglan(const BaglamPtr& baglam, const std::string& adres, std::uint16_t port,
                          std::chrono::milliseconds sure);

enum class Yon { Okuma, Yazma };
// Waits until the socket can be read or written, the deadline passes or the context ends.
Hata SoketBekle(const BaglamPtr& baglam, const Soket& soket, Yon yon, SonTarih son);
// Writes all of `veri`, waiting as SoketBekle does.
Hata SoketYaz(const BaglamPtr& baglam, const Soket& soket, std::span<const std::uint8_t> veri, SonTarih son);
// Reads what has arrived, at most `tampon.size()` bytes, waiting as SoketBekle does; 0 when the
// other side has closed the connection.
Beklenen<std::size_t> SoketOku(const BaglamPtr& baglam, const Soket& soket, std::span<std::uint8_t> tampon,
                               SonTarih son);

// The local address that the system would send from to `ipv4`:`port` (a UDP socket is connected,
// no datagram is sent), as text.
Beklenen<std::string> RotaKaynagi(const std::string& ipv4, std::uint16_t port);

// Shared by the platform files: the error of a socket call, and the time left until `son` in whole
// milliseconds (0 once passed, at most an hour).
Hata SoketHatasi(std::string_view ne, int kod);
std::int64_t KalanMs(SonTarih son);

}  // namespace yorvel::platform
