/*
 * Filters resolver addresses through the executor's network policy and counts the shared dialing
 * quota under a mutex.
 */
#include "komut/ag_politikasi.h"

#include "komut/ip.h"

namespace yorvel::komut {

std::string AgPolitikasi::IzinliIP(const std::vector<std::string>& adresler) const {
  for (const auto& metin : adresler) {
    const auto ip = IPCoz(metin);
    if (!ip) continue;
    if (ip->GeriDongu() || ip->YerelBaglanti() || ip->CokluYayin() || ip->Belirsiz() || ip->Ustveri()) continue;
    if (ip->Ozel() && !icAgIzin_) continue;
    return ip->Metin();
  }
  return {};
}

bool AgPolitikasi::HakAl() {
  std::lock_guard kilit(kilit_);
  // The counter stops at kAgTaniKotasi, so the eleventh call and every later one return false
  // without counting.
  if (sayac_ >= kAgTaniKotasi) return false;
  ++sayac_;
  return true;
}

}  // namespace yorvel::komut
