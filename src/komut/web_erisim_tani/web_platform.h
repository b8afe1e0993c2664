// What the real reader of "web_erisim_tani" takes from each platform: TLS over a connected socket
// with the certificate check, the default browser's name as the system records it, and registry
// values (none outside Windows). The rest of the reader (look-up, connection, route, clock) is the
// same everywhere (web_yerel.cpp).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "komut/web_erisim_tani/web.h"
#include "platform/soket.h"

namespace yorvel::komut {

std::unique_ptr<TlsBaglantisi> tlsBaglantisi(platform::Soket soket);
TarayiciKimligi tarayiciKimligi();
std::string kayitMetni(bool yerelMakine, std::string_view anahtar, std::string_view ad);

}  // namespace yorvel::komut
