// The key directory on Linux: created owner-only, then refused unless it is the user's own and
// closed to others' writes.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "anahtar/anahtar_dosyalari.h"
#include "platform/hata_linux.h"

namespace yorvel::anahtar::ic {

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
    const std::string ust = platform::UstDizin(yol);
    if (ust != yol) {
      if (Hata e = dizinOlustur(ust)) return e;
      if (::mkdir(yol.c_str(), 0700) == 0) return {};
      hataNo = errno;
    }
  }
  if (hataNo == EEXIST && ::stat(yol.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return platform::SistemHatasi(yol, hataNo);
}

std::string sekizli(unsigned mod) {
  char metin[8];
  std::snprintf(metin, sizeof metin, "%04o", mod & 07777u);
  return metin;
}

}  // namespace

Hata ozelDizinOlustur(const std::string& yol) {
  if (Hata e = dizinOlustur(yol)) return e;
  // The folder (not its parents) must be the user's own and closed to others' writes: whoever can
  // write in it can swap the files the agent reads and writes.
  struct stat st {};
  if (::stat(yol.c_str(), &st) != 0) return platform::SistemHatasi(yol, errno);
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

}  // namespace yorvel::anahtar::ic
