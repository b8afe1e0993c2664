// The development certificates of the relay: a certificate authority made once in the data folder,
// and a server certificate for the relay's host names, issued by it at every start.
#pragma once

#include <string>
#include <vector>

#include "temel/beklenen.h"

namespace yorvel::relay {

struct TlsDosyalari {
  std::string ca;             // the CA certificate an agent is told to trust
  std::string sunucuZinciri;  // server certificate followed by the CA certificate
  std::string sunucuAnahtari; // private key of the server certificate (mode 0600)
};

// Loads the CA of `dizin` (ca.pem, ca-anahtar.pem) or makes it when both are missing, then issues a
// server certificate whose names (IP or DNS) are `hostlar`. Private keys are written with mode 0600.
Beklenen<TlsDosyalari> GelistirmeSertifikalari(const std::string& dizin,
                                               const std::vector<std::string>& hostlar);

}  // namespace yorvel::relay
