#include "platform/dosya_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd_linux.h"

namespace yorvel::platform {

Beklenen<std::string> DosyaOku(const std::string& yol) {
  const auto hata = [&] { return Hata::Yeni("platform: " + yol + " okunamadı: " + std::strerror(errno)); };
  Fd fd(open(yol.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return hata();
  std::string metin;
  char tampon[16384];
  for (;;) {
    const ssize_t n = read(fd.Al(), tampon, sizeof tampon);
    if (n == 0) return metin;
    if (n < 0) {
      if (errno == EINTR) continue;
      return hata();
    }
    metin.append(tampon, static_cast<std::size_t>(n));
  }
}

}  // namespace yorvel::platform
