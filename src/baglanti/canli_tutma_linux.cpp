/*
 * Turns on keepalive for a Linux socket through four setsockopt calls in a row, stopping at the
 * first one the system refuses.
 */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "baglanti/canli_tutma.h"

namespace yorvel::baglanti {
namespace {

// The message takes strerror(errno) right after the failed call, before anything else can change
// errno.
Hata ayarla(int fd, int duzey, int ad, int deger, const char* ne) {
  if (setsockopt(fd, duzey, ad, &deger, sizeof deger) == 0) return {};
  return Hata::Yeni(std::string("baglanti: ") + ne + " ayarlanamadı: " + std::strerror(errno));
}

}  // namespace

Hata CanliTutmaAc(std::uintptr_t soket, const CanliTutma& ayar) {
  const int fd = static_cast<int>(soket);
  if (Hata h = ayarla(fd, SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE")) return h;
  // The seconds are narrowed to int; with the defaults, TCP_KEEPIDLE gets 60 and TCP_KEEPINTVL 10.
  if (Hata h = ayarla(fd, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(ayar.bosta.count()), "TCP_KEEPIDLE")) return h;
  if (Hata h = ayarla(fd, IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(ayar.aralik.count()), "TCP_KEEPINTVL")) {
    return h;
  }
  return ayarla(fd, IPPROTO_TCP, TCP_KEEPCNT, ayar.deneme, "TCP_KEEPCNT");
}

}  // namespace yorvel::baglanti
