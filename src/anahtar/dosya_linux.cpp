// The key store's file operations on Linux.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "anahtar/dosya.h"
#include "anahtar/posix_linux.h"

namespace yorvel::anahtar::ic {

Hata PosixHatasi(std::string_view yol, int hataNo) {
  std::string once(yol);
  once += ": ";
  if (hataNo == ENOENT) return Hata::Sar(once, ErrDosyaYok());
  return Hata::Yeni(once + std::strerror(hataNo));
}

std::string PosixUstDizin(const std::string& yol) {
  std::size_t son = yol.find_last_not_of('/');
  if (son == std::string::npos) return "/";
  std::size_t ayrac = yol.rfind('/', son);
  if (ayrac == std::string::npos) return ".";
  std::size_t ust = yol.find_last_not_of('/', ayrac);
  return ust == std::string::npos ? "/" : yol.substr(0, ust + 1);
}

namespace {

Hata dizinOlustur(const std::string& yol) {
  struct stat st {};
  if (::stat(yol.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Hata::Yeni(yol + ": dizin değil");
  }
  if (::mkdir(yol.c_str(), 0700) == 0) return {};
  int hataNo = errno;
  if (hataNo == ENOENT) {
    const std::string ust = PosixUstDizin(yol);
    if (ust != yol) {
      if (Hata e = dizinOlustur(ust)) return e;
      if (::mkdir(yol.c_str(), 0700) == 0) return {};
      hataNo = errno;
    }
  }
  if (hataNo == EEXIST && ::stat(yol.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return Hata::Yeni(yol + ": " + std::strerror(hataNo));
}

std::string sekizli(unsigned mod) {
  char metin[8];
  std::snprintf(metin, sizeof metin, "%04o", mod & 07777u);
  return metin;
}

}  // namespace

Hata PosixDizinOlustur(const std::string& yol) {
  if (Hata e = dizinOlustur(yol)) return e;
  // The folder (not its parents) must be the user's own and closed to others' writes: whoever can
  // write in it can swap the files the agent reads and writes.
  struct stat st {};
  if (::stat(yol.c_str(), &st) != 0) return PosixHatasi(yol, errno);
  if (st.st_uid != ::geteuid()) {
    return Hata::Sar("", ErrDizinGuvensiz(),
                     ": " + yol + ": başka bir kullanıcıya ait (uid " + std::to_string(st.st_uid) + ")");
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return Hata::Sar("", ErrDizinGuvensiz(),
                     ": " + yol + ": başkalarınca yazılabilir (mod " + sekizli(st.st_mode) + ")");
  }
  return {};
}

Hata PosixTumunuYaz(int fd, std::string_view yol, BaytGorunum veri) {
  while (!veri.empty()) {
    ssize_t n = ::write(fd, veri.data(), veri.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return PosixHatasi(yol, errno);
    }
    veri = veri.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

Beklenen<Baytlar> PosixOku(const std::string& yol, std::size_t enFazla, bool baglantiIzle) {
  // Non-blocking, so that a FIFO in place of a key file cannot hang the open; it is refused below.
  // A key file is never a symbolic link: one there points somewhere the agent must not read.
  int fd = ::open(yol.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (baglantiIzle ? 0 : O_NOFOLLOW));
  if (fd < 0 && errno == ELOOP) return Hata::Yeni(yol + ": sembolik bağlantı");
  if (fd < 0) return PosixHatasi(yol, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Hata::Yeni(yol + ": düzenli dosya değil");
  }
  Baytlar veri;
  std::uint8_t tampon[4096];
  for (;;) {
    ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n < 0) {
      if (errno == EINTR) continue;
      Hata e = PosixHatasi(yol, errno);
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    if (veri.size() + static_cast<std::size_t>(n) > enFazla) {
      ::close(fd);
      return Hata::Yeni(yol + ": dosya çok büyük");
    }
    veri.insert(veri.end(), tampon, tampon + n);
  }
  ::close(fd);
  return veri;
}

void PosixDizinEsitle(const std::string& dizin) {
  // Some file systems refuse fsync on a directory; the rename itself has already happened, so
  // there is nothing better to do than to go on.
  int fd = ::open(dizin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

namespace {

class LinuxDosyalar final : public Dosyalar {
 public:
  Hata DizinOlustur(const std::string& yol) override { return PosixDizinOlustur(yol); }

  Beklenen<Baytlar> Oku(const std::string& yol) override { return PosixOku(yol, kEnBuyukDosya); }

  Hata Yaz(const std::string& yol, BaytGorunum veri) override {
    // A leftover from a crash may be anything (another mode, a link): start from a new file.
    if (::unlink(yol.c_str()) != 0 && errno != ENOENT) return PosixHatasi(yol, errno);
    int fd = ::open(yol.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return PosixHatasi(yol, errno);
    Hata e = PosixTumunuYaz(fd, yol, veri);
    // The content must be on the disk before the rename makes it the file: after a crash the
    // target is then either the old file or the whole new one, never an empty one.
    if (!e && ::fsync(fd) != 0) e = PosixHatasi(yol, errno);
    if (::close(fd) != 0 && !e) e = PosixHatasi(yol, errno);
    return e;
  }

  Hata Tasi(const std::string& kaynak, const std::string& hedef) override {
    if (::rename(kaynak.c_str(), hedef.c_str()) != 0) return PosixHatasi(hedef, errno);
    PosixDizinEsitle(PosixUstDizin(hedef));
    return {};
  }

  Hata Sil(const std::string& yol) override {
    if (::unlink(yol.c_str()) != 0) return PosixHatasi(yol, errno);
    return {};
  }
};

}  // namespace

std::shared_ptr<Dosyalar> YerelDosyalar() { return std::make_shared<LinuxDosyalar>(); }

std::string YolBirlestir(std::string_view dizin, std::string_view ad) {
  std::string yol(dizin);
  if (!yol.empty() && yol.back() != '/') yol += '/';
  yol += ad;
  return yol;
}

}  // namespace yorvel::anahtar::ic
