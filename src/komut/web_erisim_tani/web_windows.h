// The certificate check of "web_erisim_tani" on Windows, open to the tests: the chain of a leaf and
// the further certificates the server sent, built by the system to its trusted roots at a given
// time and held to the SSL policy for a host name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "komut/web_erisim_tani/web.h"

namespace yorvel::komut {

// `der`: the server's certificates in the order sent (the leaf first), DER-encoded.
SertifikaDurumu wtWebSertifika(const std::vector<std::vector<std::uint8_t>>& der, const std::string& host,
                               DuvarSaati::time_point simdi);

}  // namespace yorvel::komut
