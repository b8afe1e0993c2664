#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dosya_degistir.h"
#include "platform/fd_linux.h"

namespace yorvel::platform {
namespace {

Hata sistemHatasi(std::string_view islem, const std::string& yol, int no) {
  return Hata::Yeni(std::string(islem) + " " + yol + ": " + std::strerror(no));
}

std::string ustDizin(const std::string& yol) {
  const auto ayrac = yol.find_last_of('/');
  if (ayrac == std::string::npos) return ".";
  return ayrac == 0 ? "/" : yol.substr(0, ayrac);
}

}  // namespace

Hata DosyaDegistir(const std::string& yol, const Degistirme& secenek,
                   const std::function<Hata(const DosyayaEkle&)>& icerik, DegistirmeAdimi* adim) {
  const std::string gecici = yol + std::string(secenek.geciciSonEk);
  const auto mod = static_cast<mode_t>(secenek.kip);
  const auto dur = [&](DegistirmeAdimi a, Hata h) {
    ::unlink(gecici.c_str());
    if (adim != nullptr) *adim = a;
    return h;
  };
  // A leftover of an interrupted replacement may be anything (another mode, a link): start afresh.
  ::unlink(gecici.c_str());
  Fd fd(::open(gecici.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mod));
  if (!fd) return dur(DegistirmeAdimi::olusturma, sistemHatasi("open", gecici, errno));
  const DosyayaEkle ekle = [&](std::string_view veri) -> Hata {
    while (!veri.empty()) {
      const ssize_t n = ::write(fd.Al(), veri.data(), veri.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return sistemHatasi("write", gecici, errno);
      }
      veri.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  };
  Hata h = icerik(ekle);
  if (!h && ::fchmod(fd.Al(), mod) != 0) h = sistemHatasi("chmod", gecici, errno);
  if (!h && ::fsync(fd.Al()) != 0) h = sistemHatasi("fsync", gecici, errno);
  if (h) return dur(DegistirmeAdimi::yazma, h);
  if (::close(fd.Birak()) != 0) return dur(DegistirmeAdimi::kapatma, sistemHatasi("close", gecici, errno));
  if (::rename(gecici.c_str(), yol.c_str()) != 0) {
    return dur(DegistirmeAdimi::tasima, sistemHatasi("rename", gecici, errno));
  }
  // Some file systems refuse fsync on a folder; the rename has happened, so that is no failure.
  Fd dizin(::open(ustDizin(yol).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dizin) (void)::fsync(dizin.Al());
  return {};
}

}  // namespace yorvel::platform
