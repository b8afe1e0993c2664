// The transports that the contract suite runs over on this platform, each with the far end it talks
// to (see karsi_uc.h for the commands that far end understands).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "baglanti/tasima.h"
#include "ortak/ortam.h"

namespace yorvel::baglanti::test {

struct TasimaUcu {
  std::string ad;
  TasimaPtr tasima;
  std::string adres;        // the steerable far end
  std::string sessizAdres;  // a listener that never answers; empty: not tried
  std::string vekilAdresi;  // host:port of a proxy that wants "destek" / "p@ss:1"; empty: not tried
  std::string relayAdres;   // the development relay; empty: not tried
  bool yazmaTikanir = false;  // writes back up when the far end stops reading
  bool vekilKimligi = true;   // sends the proxy's credentials with its CONNECT
  bool buyukYazma = true;     // a write of a screenshot's size reaches the far end intact
  // A write to a far end that stopped reading may fail at once instead of waiting (the transport
  // then reports the system's error, not a cancellation).
  bool yazmaKendiBiter = false;
};

std::vector<TasimaUcu> TasimaUclari();
inline void PrintTo(const TasimaUcu& u, std::ostream* os) { *os << u.ad; }

using yorvel::test::OrtamAyarla;
using yorvel::test::OrtamSil;

// The in-memory transport with a far end that answers the same commands.
TasimaPtr KomutluBellekTasima();

}  // namespace yorvel::baglanti::test
