/*
 * Provides the file helpers the relay uses in its data folder: joining a path, reading a whole
 * file under a size cap, replacing a file atomically and creating the folder. DosyaOku reports a
 * missing file as an empty optional rather than an error, so callers can tell "not there" from
 * "unreadable". Writing is delegated to platform::DosyaDegistir. Failures become Hata values whose
 * text names the path.
 */
#include "relay/depo/dosya.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/dosya_degistir.h"

namespace yorvel::relay {
namespace {

// errno is taken as a parameter because calls made after the failure, such as close, may overwrite
// it.
Hata sistemHatasi(std::string_view islem, const std::string& yol, int no) {
  return Hata::Yeni("relay: " + std::string(islem) + " " + yol + ": " + std::strerror(no));
}

}  // namespace

std::string YolBirlestir(std::string_view dizin, std::string_view ad) {
  std::string s(dizin);
  // A separator is added only when it is missing, so ("/data", "a") and ("/data/", "a") both give
  // "/data/a". An empty folder gives the bare name.
  if (!s.empty() && s.back() != '/') s += '/';
  s += ad;
  return s;
}

Beklenen<std::optional<std::string>> DosyaOku(const std::string& yol, std::size_t enCok) {
  int fd = ::open(yol.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // An absent file gives an empty optional, which differs from an existing empty file's empty
    // string.
    if (errno == ENOENT) return std::optional<std::string>{};
    return sistemHatasi("okunamadı", yol, errno);
  }
  std::string icerik;
  char tampon[65536];
  for (;;) {
    ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved here because close below may change it.
      int no = errno;
      ::close(fd);
      return sistemHatasi("okunamadı", yol, no);
    }
    if (n == 0) break;
    // This compares against the room left rather than adding n to the size, so the sum cannot
    // wrap. With enCok 33, a 34-byte file is refused at the read that crosses the limit.
    if (static_cast<std::size_t>(n) > enCok - icerik.size()) {
      ::close(fd);
      return Hata::Yeni("çok büyük: " + yol);
    }
    icerik.append(tampon, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(icerik));
}

Hata DosyaYazAtomik(const std::string& yol, std::string_view icerik, unsigned kip) {
  if (Hata h = platform::DosyaDegistir(yol, icerik, {.kip = kip, .geciciSonEk = ".yeni"})) {
    // The platform error is wrapped under a message that names the path.
    return Hata::Sar("relay: " + yol + " yazılamadı: ", h);
  }
  return {};
}

Hata DizinHazirla(const std::string& yol) {
  std::error_code ec;
  // create_directories returns true only when it made a directory, so an existing folder is
  // reported as false.
  bool yeni = std::filesystem::create_directories(yol, ec);
  if (ec) return Hata::Yeni("relay: veri klasörü oluşturulamadı " + yol + ": " + ec.message());
  if (yeni) ::chmod(yol.c_str(), 0700);  // an existing folder keeps the mode its owner gave it
  return {};
}

}  // namespace yorvel::relay
