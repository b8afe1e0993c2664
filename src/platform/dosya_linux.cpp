/*
 * Provides the Linux file primitives: whole reads and writes on descriptors with interruptions
 * retried, capped reads, create-only writes through a private temporary, folder syncs and path
 * splitting. The three error values are static objects made once, and SistemHatasi wraps ENOENT
 * and EEXIST in them so that callers recognise them with Hata::Iceriyor. DosyaOlustur writes,
 * syncs and closes the temporary before it takes the name, then syncs the folder.
 */
#include "platform/dosya_linux.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dosya.h"
#include "platform/fd_linux.h"
#include "platform/hata_linux.h"

namespace yorvel::platform {

const Hata& ErrDosyaYok() {
  // The system's own text for ENOENT, made once and handed out by reference on every call.
  static const Hata h = Hata::Yeni(std::strerror(ENOENT));
  return h;
}

const Hata& ErrDosyaVar() {
  static const Hata h = Hata::Yeni(std::strerror(EEXIST));
  return h;
}

const Hata& ErrDosyaBuyuk() {
  static const Hata h = Hata::Yeni("dosya çok büyük");
  return h;
}

Beklenen<std::string> TumunuOku(int fd, std::string_view yol, std::size_t enCok) {
  std::string icerik;
  char tampon[16384];
  for (;;) {
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n == 0) return icerik;
    if (n < 0) {
      if (errno == EINTR) continue;
      return SistemHatasi("read " + std::string(yol), errno);
    }
    // icerik never holds more than enCok bytes, so this subtraction cannot wrap. With enCok 10 and
    // 8 bytes held, a 3-byte read gives 3 > 2 and fails.
    if (static_cast<std::size_t>(n) > enCok - icerik.size()) {
      return Hata::Sar("read " + std::string(yol) + ": ", ErrDosyaBuyuk());
    }
    icerik.append(tampon, static_cast<std::size_t>(n));
  }
}

Hata TumunuYaz(int fd, std::string_view yol, std::string_view veri) {
  while (!veri.empty()) {
    // A write may take fewer bytes than asked; the rest is sent on the next turn of the loop.
    const ssize_t n = ::write(fd, veri.data(), veri.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return SistemHatasi("write " + std::string(yol), errno);
    }
    veri.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Beklenen<std::string> DosyaOku(const std::string& yol, const Okuma& secenek) {
  // O_NOFOLLOW makes a link in the last component fail with ELOOP, and O_NONBLOCK keeps the open
  // of a FIFO from waiting for a writer.
  const int bayrak = O_RDONLY | O_CLOEXEC | O_NOCTTY | (secenek.yalnizDuzenli ? O_NOFOLLOW | O_NONBLOCK : 0);
  Fd fd(::open(yol.c_str(), bayrak));
  if (!fd) {
    if (secenek.yalnizDuzenli && errno == ELOOP) return Hata::Yeni("open " + yol + ": sembolik bağlantı");
    return SistemHatasi("open " + yol, errno);
  }
  if (secenek.yalnizDuzenli) {
    struct stat st {};
    if (::fstat(fd.Al(), &st) != 0 || !S_ISREG(st.st_mode)) return Hata::Yeni("open " + yol + ": düzenli dosya değil");
  }
  return TumunuOku(fd.Al(), yol, secenek.enCok);
}

Hata DosyaOlustur(const std::string& yol, std::string_view icerik, unsigned kip) {
  std::string gecici = yol + ".XXXXXX";
  Fd fd(::mkostemp(gecici.data(), O_CLOEXEC));  // mode 0600, a name no one else has
  if (!fd) return SistemHatasi("open " + gecici, errno);
  Hata h = TumunuYaz(fd.Al(), gecici, icerik);
  // mkostemp created the file as 0600; fchmod gives it the requested mode.
  if (!h && ::fchmod(fd.Al(), static_cast<mode_t>(kip)) != 0) h = SistemHatasi("chmod " + gecici, errno);
  if (!h && ::fsync(fd.Al()) != 0) h = SistemHatasi("fsync " + gecici, errno);
  if (::close(fd.Birak()) != 0 && !h) h = SistemHatasi("close " + gecici, errno);
  bool tasindi = false;
  if (!h) {
    // RENAME_NOREPLACE fails with EEXIST on a taken name, which SistemHatasi turns into
    // ErrDosyaVar; EINVAL means the file system lacks the flag.
    if (::renameat2(AT_FDCWD, gecici.c_str(), AT_FDCWD, yol.c_str(), RENAME_NOREPLACE) == 0) {
      tasindi = true;
    } else if (errno != EINVAL) {
      h = SistemHatasi("rename " + yol, errno);
    } else if (::link(gecici.c_str(), yol.c_str()) != 0) {
      // A file system without the flag: a hard link refuses a taken name too (the temporary's
      // name then goes below).
      h = SistemHatasi("link " + yol, errno);
    }
  }
  // After a link both names exist, so the temporary is removed unless the rename already moved it.
  if (!tasindi) ::unlink(gecici.c_str());
  if (h) return h;
  DizinEsitle(UstDizin(yol));
  return {};
}

void DizinEsitle(const std::string& dizin) {
  // Some file systems refuse fsync on a folder; the change has happened, so that is no failure.
  Fd fd(::open(dizin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.Al());
}

Hata DosyaSil(const std::string& yol) {
  if (::unlink(yol.c_str()) != 0) return SistemHatasi("remove " + yol, errno);
  return {};
}

std::string YolBirlestir(std::string_view dizin, std::string_view ad) {
  std::string yol(dizin);
  if (!yol.empty() && yol.back() != '/') yol += '/';
  yol += ad;
  return yol;
}

// For /a/b/ the last non-slash is b, and the slash before it leaves /a. For /a the result is /,
// and for a it is a dot.
std::string UstDizin(const std::string& yol) {
  const std::size_t son = yol.find_last_not_of('/');
  if (son == std::string::npos) return "/";
  const std::size_t ayrac = yol.rfind('/', son);
  if (ayrac == std::string::npos) return ".";
  const std::size_t ust = yol.find_last_not_of('/', ayrac);
  return ust == std::string::npos ? "/" : yol.substr(0, ust + 1);
}

}  // namespace yorvel::platform
