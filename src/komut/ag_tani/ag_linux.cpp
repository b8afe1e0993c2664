// Name resolution and the TCP connection attempt of the network diagnostics on Linux: getaddrinfo
// on a worker (it cannot be cancelled), and a non-blocking connect waited for with poll beside an
// eventfd that the context's end wakes.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "komut/ag_tani/ag.h"
#include "komut/arka_is.h"

namespace yorvel::komut {
namespace {

// Frees the getaddrinfo result on every return path.
struct AdresListesi {
  addrinfo* bas = nullptr;
  ~AdresListesi() {
    if (bas != nullptr) freeaddrinfo(bas);
  }
};

// Owns a file descriptor and closes it when destroyed; -1 means there is nothing to close.
struct Tanitici {
  int fd = -1;
  ~Tanitici() {
    if (fd >= 0) close(fd);
  }
};

Hata agHatasi(std::string_view ne, int no) {
  return Hata::Yeni("komut: " + std::string(ne) + ": " + std::strerror(no));
}

// Converts the addresses to text in getaddrinfo's order. Entries of other families, and any that
// inet_ntop cannot format, are skipped, so a look-up that succeeds may still give an empty list.
Beklenen<std::vector<std::string>> sistemdeCoz(const std::string& host) {
  addrinfo ipucu{};
  ipucu.ai_family = AF_UNSPEC;
  ipucu.ai_socktype = SOCK_STREAM;
  AdresListesi liste;
  const int r = getaddrinfo(host.c_str(), nullptr, &ipucu, &liste.bas);
  if (r != 0) return Hata::Yeni("komut: ad çözülemedi: " + std::string(gai_strerror(r)));
  std::vector<std::string> adresler;
  for (const addrinfo* a = liste.bas; a != nullptr; a = a->ai_next) {
    char metin[INET6_ADDRSTRLEN] = {};
    const void* ham = nullptr;
    if (a->ai_family == AF_INET) {
      ham = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    } else if (a->ai_family == AF_INET6) {
      ham = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
    } else {
      continue;
    }
    if (inet_ntop(a->ai_family, ham, metin, sizeof metin) != nullptr) adresler.emplace_back(metin);
  }
  return adresler;
}

class LinuxAgServisi final : public AgServisi {
 public:
  Beklenen<std::vector<std::string>> Coz(const BaglamPtr& baglam, const std::string& host) override {
    return arkadaBekle<std::vector<std::string>>(baglam, "ad çözümü",
                                                 [host] { return sistemdeCoz(host); });
  }

  Hata Baglan(const BaglamPtr& baglam, const std::string& adres, std::uint16_t port,
              std::chrono::milliseconds sure) override {
    const auto sonTarih = std::chrono::steady_clock::now() + sure;
    addrinfo ipucu{};
    // The numeric-only flags turn the given address and port into a sockaddr without any name
    // look-up; a host name given here fails as an invalid address.
    ipucu.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    ipucu.ai_socktype = SOCK_STREAM;
    AdresListesi liste;
    const int r = getaddrinfo(adres.c_str(), std::to_string(port).c_str(), &ipucu, &liste.bas);
    if (r != 0) return Hata::Yeni("komut: adres geçersiz: " + std::string(gai_strerror(r)));

    // Only the first result is used. The socket is non-blocking, so connect returns at once and
    // the wait below can be cut short.
    Tanitici soket{socket(liste.bas->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (soket.fd < 0) return agHatasi("soket açılamadı", errno);
    // The eventfd stays open as long as the context's call may still write to it.
    const int efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (efd < 0) return agHatasi("eventfd açılamadı", errno);
    auto uyandir = std::shared_ptr<Tanitici>(new Tanitici{efd});
    // When the context ends, this write to the eventfd makes the poll below return early.
    auto abonelik = baglam->BitinceCagir([uyandir] {
      const std::uint64_t bir = 1;
      [[maybe_unused]] const auto yazilan = write(uyandir->fd, &bir, sizeof bir);
    });

    // A connection that succeeds at once needs no wait.
    if (connect(soket.fd, liste.bas->ai_addr, liste.bas->ai_addrlen) == 0) return {};
    if (errno != EINPROGRESS) return agHatasi("bağlanılamadı", errno);
    for (;;) {
      if (baglam->Bitti()) return Hata::Sar("komut: bağlantı yarıda kaldı: ", baglam->Neden());
      // Rounded up, so 0.4 ms left becomes a 1 ms wait instead of a time-out while time still
      // remains.
      const auto kalan = std::chrono::ceil<std::chrono::milliseconds>(sonTarih -
                                                                     std::chrono::steady_clock::now());
      if (kalan.count() <= 0) return Hata::Yeni("komut: bağlantı zaman aşımına uğradı");
      pollfd p[2] = {{soket.fd, POLLOUT, 0}, {uyandir->fd, POLLIN, 0}};
      // The wait is capped at one hour so it fits poll's int argument. With 3000 ms allowed and
      // 1200 ms gone, it waits 1800 ms.
      const int n = poll(p, 2, static_cast<int>(std::min<std::int64_t>(kalan.count(), 3600000)));
      if (n < 0) {
        if (errno == EINTR) continue;
        return agHatasi("bağlantı beklenemedi", errno);
      }
      // A time-out, or a wake-up from the eventfd alone, goes round the loop again, where the
      // context and the deadline are checked.
      if (n == 0 || (p[0].revents == 0)) continue;
      int hata = 0;
      socklen_t uzunluk = sizeof hata;
      // Once the socket is writable the connect has finished, and SO_ERROR tells whether it
      // succeeded.
      if (getsockopt(soket.fd, SOL_SOCKET, SO_ERROR, &hata, &uzunluk) != 0) {
        return agHatasi("bağlantı durumu okunamadı", errno);
      }
      if (hata != 0) return agHatasi("bağlanılamadı", hata);
      return {};
    }
  }
};

}  // namespace

std::shared_ptr<AgServisi> YerelAgServisi() { return std::make_shared<LinuxAgServisi>(); }

}  // namespace yorvel::komut
