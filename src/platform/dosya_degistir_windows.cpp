/*
 * Replaces a file on Windows through a temporary beside it. The temporary is cleared, recreated
 * with no sharing, filled by the caller's appender, flushed, closed and moved over the target with
 * write-through. Any failing step deletes the temporary and records which step failed.
 */
#include <windows.h>

#include "platform/dosya_degistir.h"
#include "platform/dosya_windows.h"
#include "platform/metin_windows.h"
#include "platform/tutamak_windows.h"

namespace yorvel::platform {

Hata DosyaDegistir(const std::string& yol, const Degistirme& secenek,
                   const std::function<Hata(const DosyayaEkle&)>& icerik, DegistirmeAdimi* adim) {
  const std::string gecici = yol + std::string(secenek.geciciSonEk);
  const std::wstring geciciW = Genis(gecici);
  const auto dur = [&](DegistirmeAdimi a, Hata h) {
    DeleteFileW(geciciW.c_str());
    if (adim != nullptr) *adim = a;
    return h;
  };
  // A leftover of an interrupted replacement may carry attributes that refuse CREATE_ALWAYS.
  DeleteFileW(geciciW.c_str());
  DosyaTutamak h(
      CreateFileW(geciciW.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return dur(DegistirmeAdimi::olusturma, SistemHatasi("open " + gecici, GetLastError()));
  const DosyayaEkle ekle = [&](std::string_view veri) { return TumunuYaz(h.Al(), gecici, veri); };
  Hata hata = icerik(ekle);
  if (!hata && !FlushFileBuffers(h.Al())) hata = SistemHatasi("flush " + gecici, GetLastError());
  if (hata) {
    // The handle is closed first, since a file still open without delete sharing cannot be deleted
    // by the cleanup.
    h.Sifirla();
    return dur(DegistirmeAdimi::yazma, hata);
  }
  // Birak hands the handle over, so a failed close is still reported and the owner never closes it
  // a second time.
  if (!CloseHandle(h.Birak())) return dur(DegistirmeAdimi::kapatma, SistemHatasi("close " + gecici, GetLastError()));
  if (!MoveFileExW(geciciW.c_str(), Genis(yol).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return dur(DegistirmeAdimi::tasima, SistemHatasi("rename " + gecici, GetLastError()));
  }
  return {};
}

}  // namespace yorvel::platform
