// Data protection of the key files: a blob that only the same user on the same machine can turn
// back into the plain bytes. Windows uses the user-scope data-protection API; Linux an AES-256-GCM
// key derived from a per-user master secret and the machine identity.
#pragma once

#include <memory>

#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::anahtar::ic {

class Koruyucu {
 public:
  virtual ~Koruyucu() = default;
  // Both take a non-empty input; the caller answers an empty one itself. A failure is returned
  // unwrapped: the caller says what it was doing.
  virtual Beklenen<Baytlar> Koru(BaytGorunum duz) = 0;
  virtual Beklenen<Baytlar> Coz(BaytGorunum blob) = 0;
};

// The protection of this platform.
std::shared_ptr<Koruyucu> YerelKoruyucu();

}  // namespace yorvel::anahtar::ic
