// The command line of vori-relay.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "relay/ag/ws_sunucu.h"
#include "relay/cekirdek/cekirdek.h"
#include "temel/beklenen.h"

namespace yorvel::relay {

struct SunucuAyarlari {
  std::string veri;                     // data folder
  std::string dinle = "127.0.0.1:8443"; // agents' TLS WebSocket endpoint
  std::string api = "127.0.0.1:8444";   // operator API
  // The API's certificate chain and key (PEM): both or neither. With them, or on an address outside
  // loopback (then with the relay's own certificate when not given), the API speaks only HTTPS and
  // only to accounts.
  std::string apiSertifika;
  std::string apiAnahtar;
  RelayAyarlari relay;
  WsSinirlari baglantilar;             // the agents' server's connection caps
  int saklamaGun = 30;                  // days results and screenshots are kept
  // A PostgreSQL address ("postgresql://..."): the state is kept there, shared with the other relays
  // (nodes) that name it; empty: SQLite in the data folder. Never logged whole (it may hold a password).
  std::string veritabani;
  std::string dugum;                    // this node's name; required with veritabani, only with it
  bool yardim = false;
};

// `ev` and `xdg` are $HOME and $XDG_DATA_HOME (either may be null): the default data folder.
Beklenen<SunucuAyarlari> AyarlariOku(const std::vector<std::string>& argumanlar, const char* ev,
                                     const char* xdg);
std::string KullanimMetni();
// What the server needs beyond each flag's own check: --dugum with --veritabani and only with it
// (the host's command line takes --veritabani alone).
Hata SunucuAyarlariTamam(const SunucuAyarlari& a);
// "127.0.0.1:8443", "[::1]:0", "localhost:0" (names are not resolved; localhost is 127.0.0.1).
Beklenen<boost::asio::ip::tcp::endpoint> AdresCoz(std::string_view metin);
// The data folder of the relay when none is given.
std::string VarsayilanVeriDizini(const char* ev, const char* xdg);

}  // namespace yorvel::relay
