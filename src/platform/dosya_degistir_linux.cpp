/*
 * Replaces a file on Linux through a temporary with a fixed name. The temporary is cleared,
 * created exclusively, filled by the caller's appender, given its mode, synced, closed and renamed
 * over the target, and then the folder is synced. Each failing step removes the temporary and
 * records which step failed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dosya.h"
#include "platform/dosya_degistir.h"
#include "platform/dosya_linux.h"
#include "platform/fd_linux.h"
#include "platform/hata_linux.h"

namespace yorvel::platform {

Hata DosyaDegistir(const std::string& yol, const Degistirme& secenek,
                   const std::function<Hata(const DosyayaEkle&)>& icerik, DegistirmeAdimi* adim) {
  const std::string gecici = yol + std::string(secenek.geciciSonEk);
  const auto mod = static_cast<mode_t>(secenek.kip);
  // Every failure exit goes through here, so the temporary never outlives an error and adim names
  // the step where it stopped.
  const auto dur = [&](DegistirmeAdimi a, Hata h) {
    ::unlink(gecici.c_str());
    if (adim != nullptr) *adim = a;
    return h;
  };
  // A leftover of an interrupted replacement may be anything (another mode, a link): start afresh.
  ::unlink(gecici.c_str());
  Fd fd(::open(gecici.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mod));
  if (!fd) return dur(DegistirmeAdimi::olusturma, SistemHatasi("open " + gecici, errno));
  const DosyayaEkle ekle = [&](std::string_view veri) { return TumunuYaz(fd.Al(), gecici, veri); };
  Hata h = icerik(ekle);
  // Setting the mode after open gives exactly kip, which the umask could have narrowed when the
  // file was created.
  if (!h && ::fchmod(fd.Al(), mod) != 0) h = SistemHatasi("chmod " + gecici, errno);
  if (!h && ::fsync(fd.Al()) != 0) h = SistemHatasi("fsync " + gecici, errno);
  if (h) return dur(DegistirmeAdimi::yazma, h);
  if (::close(fd.Birak()) != 0) return dur(DegistirmeAdimi::kapatma, SistemHatasi("close " + gecici, errno));
  if (::rename(gecici.c_str(), yol.c_str()) != 0) {
    return dur(DegistirmeAdimi::tasima, SistemHatasi("rename " + gecici, errno));
  }
  DizinEsitle(UstDizin(yol));
  return {};
}

}  // namespace yorvel::platform
