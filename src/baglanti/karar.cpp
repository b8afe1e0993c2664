/*
 * Makes the decision for one session request, starting from a refusal. Only an OnayKabul answer
 * from arayuz sets Onay; a locked device, a null or unavailable interface, or any other answer
 * leaves a reason instead.
 */
#include "baglanti/karar.h"

#include <string>

namespace yorvel::baglanti {

protokol::Karar KararUret(const BaglamPtr& baglam, ui::Arayuz* arayuz, std::string_view oturumID,
                          std::string_view metin, bool kilitli) {
  protokol::Karar karar;
  karar.OturumID = std::string(oturumID);
  karar.Onay = false;
  if (kilitli) {
    karar.Neden = "kilitli";
    return karar;
  }
  if (arayuz == nullptr || !arayuz->Kullanilabilir()) {
    karar.Neden = "gosterilemedi";
    return karar;
  }
  switch (arayuz->Onay(baglam, metin)) {
    case ui::OnayKabul:
      karar.Onay = true;
      break;
    case ui::OnayRet:
      karar.Neden = "kullanici";
      break;
    case ui::OnayZamanAsimi:
      karar.Neden = "zaman_asimi";
      break;
    case ui::OnayGosterilemedi:
    // An answer outside the known values is reported as not shown, so it still refuses.
    default:
      karar.Neden = "gosterilemedi";
      break;
  }
  return karar;
}

}  // namespace yorvel::baglanti
