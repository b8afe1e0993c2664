// The default key directory on Windows: the user's local application data.
#include "anahtar/depo.h"
#include "platform/metin_windows.h"
#include "platform/ortam_windows.h"

namespace yorvel::anahtar::ic {

Beklenen<std::string> VarsayilanDizin() {
  const std::wstring yerel = platform::OrtamDegeriGenis(L"LOCALAPPDATA");
  if (yerel.empty()) return Hata::Yeni("anahtar: LOCALAPPDATA tanımsız");
  return YolBirlestir(platform::Dar(yerel), "VelnorVori");
}

}  // namespace yorvel::anahtar::ic
