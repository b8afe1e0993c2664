/*
 * Opens a registry key with the caller's own access mask plus the view's flag, turning a missing
 * key or path into an empty optional and any other failure into an error carrying the system
 * message.
 */
#include "platform/kayit_defteri_hak_windows.h"

#include "platform/metin_windows.h"

namespace yorvel::platform {

Beklenen<std::optional<AnahtarTutamak>> KayitAcHak(HKEY kok, std::string_view yol, REGSAM hak,
                                                    KayitGorunum gorunum) {
  HKEY h = nullptr;
  const LSTATUS r = RegOpenKeyExW(kok, Genis(yol).c_str(), 0, hak | KayitGorunumBayragi(gorunum), &h);
  if (r == ERROR_FILE_NOT_FOUND || r == ERROR_PATH_NOT_FOUND) return std::optional<AnahtarTutamak>();
  if (r != ERROR_SUCCESS) return SistemHatasi("platform: kayıt anahtarı açılamadı", static_cast<DWORD>(r));
  return std::optional<AnahtarTutamak>(AnahtarTutamak(h));
}

}  // namespace yorvel::platform
