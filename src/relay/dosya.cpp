/*
 * File helpers for the relay's data folder, built on POSIX calls: joining paths, reading a whole
 * file, replacing a file by writing a temporary and renaming it, and creating the folder. Reads
 * and writes retry when a signal interrupts them and handle short transfers. Failures come back as
 * Hata values that name the path and the system's message.
 */
#include "relay/dosya.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace yorvel::relay {
namespace {

Hata sistemHatasi(std::string_view islem, const std::string& yol, int no) {
  return Hata::Yeni("relay: " + std::string(islem) + " " + yol + ": " + std::strerror(no));
}

// write may take fewer bytes than asked; the loop drops what was written and goes on until the
// view is empty.
Hata hepsiniYaz(int fd, std::string_view veri) {
  while (!veri.empty()) {
    ssize_t n = ::write(fd, veri.data(), veri.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Hata::Yeni(std::strerror(errno));
    }
    veri.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

// Example: ("/srv/r", "relay.db") and ("/srv/r/", "relay.db") both give "/srv/r/relay.db"; an
// empty folder gives the bare name.
std::string YolBirlestir(std::string_view dizin, std::string_view ad) {
  std::string s(dizin);
  if (!s.empty() && s.back() != '/') s += '/';
  s += ad;
  return s;
}

Beklenen<std::optional<std::string>> DosyaOku(const std::string& yol) {
  int fd = ::open(yol.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is an empty optional rather than an error.
    if (errno == ENOENT) return std::optional<std::string>{};
    return sistemHatasi("okunamadı", yol, errno);
  }
  std::string icerik;
  char tampon[65536];
  for (;;) {
    ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, which may change it.
      int no = errno;
      ::close(fd);
      return sistemHatasi("okunamadı", yol, no);
    }
    if (n == 0) break;
    icerik.append(tampon, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(icerik));
}

Hata DosyaYazAtomik(const std::string& yol, std::string_view icerik, unsigned kip) {
  std::string gecici = yol + ".yeni";
  ::unlink(gecici.c_str());  // a leftover of an interrupted write
  // O_EXCL after the unlink makes the file written a fresh one opened here.
  int fd = ::open(gecici.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(kip));
  if (fd < 0) return sistemHatasi("yazılamadı", gecici, errno);
  Hata h = hepsiniYaz(fd, icerik);
  // fchmod sets the mode exactly, as open's mode is narrowed by the umask; fsync puts the bytes on
  // disk before rename shows them under the real name, so a crash leaves either the old file or
  // the whole new one.
  if (!h && ::fchmod(fd, static_cast<mode_t>(kip)) != 0) h = Hata::Yeni(std::strerror(errno));
  if (!h && ::fsync(fd) != 0) h = Hata::Yeni(std::strerror(errno));
  // A close error is reported only when no earlier step failed.
  if (::close(fd) != 0 && !h) h = Hata::Yeni(std::strerror(errno));
  if (!h && ::rename(gecici.c_str(), yol.c_str()) != 0) h = Hata::Yeni(std::strerror(errno));
  if (h) {
    ::unlink(gecici.c_str());
    return Hata::Sar("relay: " + yol + " yazılamadı: ", h);
  }
  std::string dizin = std::filesystem::path(yol).parent_path().string();
  // Syncing the folder makes the rename itself lasting; an empty parent means the current folder,
  // and a failure here is not reported.
  int dfd = ::open(dizin.empty() ? "." : dizin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

Hata DizinHazirla(const std::string& yol) {
  std::error_code ec;
  bool yeni = std::filesystem::create_directories(yol, ec);
  if (ec) return Hata::Yeni("relay: veri klasörü oluşturulamadı " + yol + ": " + ec.message());
  if (yeni) ::chmod(yol.c_str(), 0700);  // an existing folder keeps the mode its owner gave it
  return {};
}

}  // namespace yorvel::relay
