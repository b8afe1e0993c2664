// Sockets on Linux: getaddrinfo, non-blocking sockets waited for with poll beside an eventfd that
// the context's end wakes.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/fd_linux.h"
#include "platform/soket.h"
#include "platform/soket_cozucu.h"

namespace yorvel::platform {
namespace {

}  // namespace

namespace cozucu {
// getaddrinfo reports its own codes rather than errno values, so their text comes from
// gai_strerror.
Hata cozumHatasi(std::string_view ne, int kod) {
  return Hata::Yeni("soket: " + std::string(ne) + ": " + gai_strerror(kod));
}
}  // namespace cozucu

void Soket::Kapat() {
  // Resetting to kYok makes a second Kapat, or the destructor after one, close nothing.
  if (t_ != kYok) ::close(static_cast<int>(t_));
  t_ = kYok;
}

Hata SoketHatasi(std::string_view ne, int kod) {
  return Hata::Yeni("soket: " + std::string(ne) + ": " + std::strerror(kod));
}

Beklenen<std::vector<std::string>> AdCoz(const std::string& host) {
  return cozucu::metinler(host);
}

Hata SoketBekle(const BaglamPtr& baglam, const Soket& soket, Yon yon, SonTarih son) {
  // The eventfd stays open as long as the context's call may still write to it.
  const int efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (efd < 0) return SoketHatasi("eventfd açılamadı", errno);
  auto uyandir = std::make_shared<Fd>(efd);
  // For the length of this call, the context's end writes 1 to the eventfd, which makes the poll
  // below return.
  auto abonelik = baglam->BitinceCagir([uyandir] {
    const std::uint64_t bir = 1;
    [[maybe_unused]] const auto yazilan = write(uyandir->Al(), &bir, sizeof bir);
  });
  const short olay = yon == Yon::Okuma ? POLLIN : POLLOUT;
  for (;;) {
    // Checked before each wait, so a context that ended before the subscription, or one that woke
    // poll, ends the loop here.
    if (baglam->Bitti()) return Hata::Sar("soket: bekleme yarıda kaldı: ", baglam->Neden());
    const std::int64_t kalan = KalanMs(son);
    // A poll that times out returns 0 with no events; the next turn then finds no time left and
    // returns here.
    if (kalan <= 0) return Hata::Yeni("soket: zaman aşımı");
    // The second entry is the eventfd. When only it fires, p[0].revents stays zero and the loop
    // goes back to the context check.
    pollfd p[2] = {{static_cast<int>(soket.Al()), olay, 0}, {uyandir->Al(), POLLIN, 0}};
    const int n = poll(p, 2, static_cast<int>(kalan));
    if (n < 0) {
      if (errno == EINTR) continue;
      return SoketHatasi("beklenemedi", errno);
    }
    // Any event on the socket ends the wait, POLLERR or POLLHUP included; TcpBaglan then reads the
    // outcome through SO_ERROR.
    if (p[0].revents != 0) return {};
  }
}

Beklenen<Soket> TcpBaglan(const BaglamPtr& baglam, const std::string& adres, std::uint16_t port,
                          std::chrono::milliseconds sure) {
  // The deadline is fixed before resolving, so the whole attempt, its wait included, is bounded by
  // sure.
  const SonTarih son = SonTarihSonra(sure);
  const auto liste = cozucu::sayisal(adres, port, SOCK_STREAM);
  if (!liste) return liste.hata();
  const addrinfo* a = liste->get();
  Soket soket(socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (soket.Al() < 0) return SoketHatasi("soket açılamadı", errno);
  if (connect(static_cast<int>(soket.Al()), a->ai_addr, a->ai_addrlen) == 0) return soket;
  // A non-blocking connect reports EINPROGRESS, and writability later signals that the attempt has
  // finished, whether or not it succeeded.
  if (errno != EINPROGRESS) return SoketHatasi("bağlanılamadı", errno);
  if (Hata h = SoketBekle(baglam, soket, Yon::Yazma, son)) return Hata::Sar("soket: bağlanılamadı: ", h);
  int hata = 0;
  socklen_t uzunluk = sizeof hata;
  if (getsockopt(static_cast<int>(soket.Al()), SOL_SOCKET, SO_ERROR, &hata, &uzunluk) != 0) {
    return SoketHatasi("bağlantı durumu okunamadı", errno);
  }
  // SO_ERROR holds the connection's outcome, for example ECONNREFUSED when nothing listens on the
  // port.
  if (hata != 0) return SoketHatasi("bağlanılamadı", hata);
  return soket;
}

Hata SoketYaz(const BaglamPtr& baglam, const Soket& soket, std::span<const std::uint8_t> veri, SonTarih son) {
  while (!veri.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE signal.
    const ssize_t n = send(static_cast<int>(soket.Al()), veri.data(), veri.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      veri = veri.subspan(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    // Only a full send buffer leads to a wait; any other error ends the write.
    if (errno != EAGAIN && errno != EWOULDBLOCK) return SoketHatasi("yazılamadı", errno);
    if (Hata h = SoketBekle(baglam, soket, Yon::Yazma, son)) return h;
  }
  return {};
}

Beklenen<std::size_t> SoketOku(const BaglamPtr& baglam, const Soket& soket, std::span<std::uint8_t> tampon,
                               SonTarih son) {
  for (;;) {
    const ssize_t n = recv(static_cast<int>(soket.Al()), tampon.data(), tampon.size(), 0);
    // A 0 result is returned as is, as the peer's orderly close.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return SoketHatasi("okunamadı", errno);
    if (Hata h = SoketBekle(baglam, soket, Yon::Okuma, son)) return h;
  }
}

Beklenen<std::string> RotaKaynagi(const std::string& ipv4, std::uint16_t port) {
  const auto liste = cozucu::sayisal(ipv4, port, SOCK_DGRAM);
  if (!liste) return liste.hata();
  const addrinfo* a = liste->get();
  Fd soket(socket(a->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!soket) return SoketHatasi("soket açılamadı", errno);
  // Connecting a UDP socket sends nothing but makes the kernel choose a route and a local address,
  // which getsockname then reads.
  if (connect(soket.Al(), a->ai_addr, a->ai_addrlen) != 0) return SoketHatasi("rota yok", errno);
  sockaddr_storage yerel{};
  socklen_t n = sizeof yerel;
  if (getsockname(soket.Al(), reinterpret_cast<sockaddr*>(&yerel), &n) != 0) {
    return SoketHatasi("yerel adres okunamadı", errno);
  }
  return cozucu::ipMetni(reinterpret_cast<const sockaddr*>(&yerel));
}

}  // namespace yorvel::platform
