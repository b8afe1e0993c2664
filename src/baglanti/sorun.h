// Why the relay cannot be reached, in words that the user can read out on the telephone.
#pragma once

#include <string>

#include "temel/hata.h"

namespace yorvel::baglanti {

// The reason of a failed connection (an error of the client's supervisor, from either platform's
// transport or from the registration) as one plain sentence; `koptu` for a connection that had
// registered, whatever ended it.
std::string BaglantiSorunuMetni(const Hata& hata, bool koptu = false);

}  // namespace yorvel::baglanti
