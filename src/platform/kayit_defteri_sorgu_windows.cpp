/*
 * Opens keys with KEY_QUERY_VALUE only and asks for a value's size without its data. Both map
 * ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND to an empty optional and any other status to an
 * error carrying the system message.
 */
#include "platform/kayit_defteri_sorgu_windows.h"

#include "platform/metin_windows.h"

namespace yorvel::platform {
namespace {

bool yok(LSTATUS r) { return r == ERROR_FILE_NOT_FOUND || r == ERROR_PATH_NOT_FOUND; }

}  // namespace

Beklenen<std::optional<AnahtarTutamak>> KayitSorguIcinAc(HKEY kok, std::string_view yol,
                                                         KayitGorunum gorunum) {
  AnahtarTutamak a;
  const LSTATUS r = RegOpenKeyExW(kok, Genis(yol).c_str(), 0,
                                  KEY_QUERY_VALUE | KayitGorunumBayragi(gorunum), a.Adres());
  if (yok(r)) return std::optional<AnahtarTutamak>();
  if (r != ERROR_SUCCESS) return SistemHatasi("platform: kayıt anahtarı açılamadı", static_cast<DWORD>(r));
  return std::optional<AnahtarTutamak>(std::move(a));
}

Beklenen<std::optional<std::uint32_t>> KayitDegerBoyu(HKEY anahtar, std::string_view ad) {
  DWORD boy = 0;
  // With no data buffer the call only writes the value's size in bytes into boy, so none of the
  // value's data is copied.
  const LSTATUS r = RegQueryValueExW(anahtar, Genis(ad).c_str(), nullptr, nullptr, nullptr, &boy);
  if (yok(r)) return std::optional<std::uint32_t>();
  if (r != ERROR_SUCCESS) return SistemHatasi("platform: kayıt değeri okunamadı", static_cast<DWORD>(r));
  return std::optional<std::uint32_t>(boy);
}

}  // namespace yorvel::platform
