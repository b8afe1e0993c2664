/*
 * Wraps platform file calls for the data folder and turns their errors into relay errors that name
 * the path.
 */
#include "relay/depo/veri_dizini.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/dosya_degistir.h"

namespace yorvel::relay {

Beklenen<std::optional<std::string>> DosyaOku(const std::string& yol, std::size_t enCok) {
  auto icerik = platform::DosyaOku(yol, {.enCok = enCok});
  if (icerik) return std::optional<std::string>(std::move(*icerik));
  // A missing file is not an error: it comes back as an empty optional, so callers can tell an
  // absent file from an unreadable one.
  if (icerik.hata().Iceriyor(platform::ErrDosyaYok())) return std::optional<std::string>{};
  if (icerik.hata().Iceriyor(platform::ErrDosyaBuyuk())) return Hata::Yeni("çok büyük: " + yol);
  return Hata::Sar("relay: ", icerik.hata());
}

Hata DosyaYazAtomik(const std::string& yol, std::string_view icerik, unsigned kip) {
  if (Hata h = platform::DosyaDegistir(yol, icerik, {.kip = kip, .geciciSonEk = ".yeni"})) {
    return Hata::Sar("relay: " + yol + " yazılamadı: ", h);
  }
  return {};
}

Hata DizinHazirla(const std::string& yol) {
  std::error_code ec;
  // create_directories returns true only when it created `yol` itself, which decides whether the
  // mode is set.
  bool yeni = std::filesystem::create_directories(yol, ec);
  if (ec) return Hata::Yeni("relay: veri klasörü oluşturulamadı " + yol + ": " + ec.message());
  if (yeni) ::chmod(yol.c_str(), 0700);  // an existing folder keeps the mode its owner gave it
  return {};
}

}  // namespace yorvel::relay
