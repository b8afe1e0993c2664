// "ag_tani": can this computer resolve a host name and open a TCP connection to a port on it? One
// name look-up and at most one connection attempt, bounded by the session's quota and by the
// address filter of its network policy (AgPolitikasi).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::komut {

class AgServisi {
 public:
  virtual ~AgServisi() = default;
  // The host's addresses as texts, in the system resolver's order. No time limit of its own: it
  // gives up when the context ends.
  virtual Beklenen<std::vector<std::string>> Coz(const BaglamPtr& baglam, const std::string& host) = 0;
  // Opens one TCP connection to a numeric address and closes it at once without sending anything.
  // Gives up after `sure` or when the context ends, whichever comes first.
  virtual Hata Baglan(const BaglamPtr& baglam, const std::string& adres, std::uint16_t port,
                      std::chrono::milliseconds sure) = 0;
};

// The system resolver and sockets of this platform.
std::shared_ptr<AgServisi> YerelAgServisi();

// Time limit of the one connection attempt.
inline constexpr std::chrono::milliseconds kBaglantiSuresi{3000};

// The one record of "ag_tani".
protokol::Sonuc agTani(Yurutucu& yurutucu, const BaglamPtr& baglam, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi agTaniKomutu;

}  // namespace yorvel::komut
