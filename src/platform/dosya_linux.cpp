#include "platform/dosya_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd_linux.h"

namespace yorvel::platform {
namespace {

Hata dosyaHatasi(const std::string& yol, int no) {
  return Hata::Yeni("platform: " + yol + " okunamadı: " + std::strerror(no));
}

}  // namespace

Beklenen<std::string> DosyaOku(const std::string& yol) {
  Fd fd(::open(yol.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return dosyaHatasi(yol, errno);
  std::string icerik;
  char tampon[4096];
  for (;;) {
    const ssize_t n = ::read(fd.Al(), tampon, sizeof tampon);
    if (n == 0) return icerik;
    if (n < 0) {
      if (errno == EINTR) continue;
      return dosyaHatasi(yol, errno);
    }
    icerik.append(tampon, static_cast<std::size_t>(n));
  }
}

}  // namespace yorvel::platform
