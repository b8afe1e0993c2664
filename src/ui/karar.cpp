// The decision for one session request. Consent fails closed: only an explicit accept before the
// request's deadline opens a session; every other path refuses with a reason.
#include <string>

#include "ui/arayuz.h"

namespace yorvel::ui {

protokol::Karar KararUret(const BaglamPtr& baglam, Arayuz* arayuz, std::string_view oturumID,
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
    case OnayKabul:
      karar.Onay = true;
      break;
    case OnayRet:
      karar.Neden = "kullanici";
      break;
    case OnayZamanAsimi:
      karar.Neden = "zaman_asimi";
      break;
    case OnayGosterilemedi:
    default:
      karar.Neden = "gosterilemedi";
      break;
  }
  return karar;
}

}  // namespace yorvel::ui
