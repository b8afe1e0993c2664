// The per-user master secret file of the Linux data protection.
#include "anahtar/ana_sir_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "anahtar/dosya.h"
#include "anahtar/gizli.h"
#include "anahtar/posix_linux.h"
#include "protokol/imza.h"

namespace yorvel::anahtar::ic {

namespace {

Hata oku(const std::string& yol, AnaSir& sir) {
  auto veri = PosixOku(yol, kAnaSirBoyu + 1);
  if (!veri) return veri.hata();
  Silici silici(*veri);
  if (veri->size() != kAnaSirBoyu) return Hata::Yeni("anahtar: ana sır bozuk: " + yol);
  std::copy(veri->begin(), veri->end(), sir.begin());
  return {};
}

// Writes a fresh secret to a private temporary name and links it into place; link() fails when
// another process got there first, and then its secret is the one to use.
Hata olustur(const std::string& yol, AnaSir& sir) {
  const std::string dizin = PosixUstDizin(yol);
  if (Hata e = PosixDizinOlustur(dizin)) return e;
  if (Hata e = protokol::RastgeleDoldur(sir)) return e;
  std::string gecici = yol + ".XXXXXX";
  int fd = ::mkostemp(gecici.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return PosixHatasi(gecici, errno);
  Hata e = PosixTumunuYaz(fd, gecici, sir);
  if (!e && ::fsync(fd) != 0) e = PosixHatasi(gecici, errno);
  if (::close(fd) != 0 && !e) e = PosixHatasi(gecici, errno);
  if (!e && ::link(gecici.c_str(), yol.c_str()) != 0) {
    if (errno == EEXIST) {
      BellekSil(sir);
      e = oku(yol, sir);
    } else {
      e = PosixHatasi(yol, errno);
    }
  }
  ::unlink(gecici.c_str());
  if (e) {
    BellekSil(sir);
    return e;
  }
  PosixDizinEsitle(dizin);
  return {};
}

}  // namespace

Beklenen<std::string> AnaSirYolu() {
  std::string ayar;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* ev = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    ayar = xdg;
  } else if (ev != nullptr && ev[0] != '\0') {
    ayar = YolBirlestir(ev, ".config");
  } else {
    return Hata::Yeni("anahtar: XDG_CONFIG_HOME ve HOME tanımsız");
  }
  return YolBirlestir(YolBirlestir(ayar, "VelnorVori"), "ana-sir");
}

Hata AnaSirAl(bool olusturulsun, AnaSir& sir) {
  auto yol = AnaSirYolu();
  if (!yol) return yol.hata();
  Hata e = oku(*yol, sir);
  if (!e) return {};
  if (e.Iceriyor(ErrDosyaYok())) {
    if (olusturulsun) return Hata::Sar("anahtar: ana sır oluşturulamadı: ", olustur(*yol, sir));
    return Hata::Yeni("anahtar: ana sır yok: " + *yol);
  }
  return Hata::Sar("anahtar: ana sır okunamadı: ", e);
}

}  // namespace yorvel::anahtar::ic
