// Data protection of the key files: a blob that only the same user on the same machine can turn
// back into the plain bytes. Windows uses the user-scope data-protection API; Linux an AES-256-GCM
// key derived from a per-user master secret and the machine identity.
#pragma once

#include <memory>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::anahtar::ic {

class Koruyucu {
 public:
  virtual ~Koruyucu() = default;
  // Both take a non-empty input; the caller answers an empty one itself. A failure is returned
  // unwrapped: the caller says what it was doing. `rol` names the file the blob is for ("anahtar",
  // "kurulum"); where the protection can bind it, a blob opens only for the role it was made for.
  virtual Beklenen<Baytlar> Koru(BaytGorunum duz, std::string_view rol) = 0;
  virtual Beklenen<Baytlar> Coz(BaytGorunum blob, std::string_view rol) = 0;
};

// The protection of this platform.
std::shared_ptr<Koruyucu> YerelKoruyucu();

// An error of this platform's Coz that will not go away: the blob is damaged or the secret that
// opens it is gone (another user or machine, a lost master secret). A failure that may pass (a
// keyring that does not answer now) is not one.
bool KorumaAcilamaz(const Hata& h);

}  // namespace yorvel::anahtar::ic
