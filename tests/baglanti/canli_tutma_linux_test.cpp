// Keepalive on the real transport's socket: the options are read back from the socket of a dial
// that is still waiting for the TLS handshake of a listener that never answers.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "baglanti/canli_tutma.h"
#include "baglanti/tasima.h"

namespace yorvel::baglanti {
namespace {

struct Soket {
  int fd = -1;
  explicit Soket(int f) : fd(f) {}
  ~Soket() {
    if (fd >= 0) close(fd);
  }
};

// A listening socket on 127.0.0.1 with a port of the system's choice.
std::pair<int, sockaddr_in> dinle() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    ADD_FAILURE() << "dinleyici kurulamadı";
  }
  return {fd, a};
}

bool ayniAdres(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// The descriptor of this process whose local address is `yerel`; -1 when there is none.
int yerelAdresliSoket(const sockaddr_in& yerel) {
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int bulunan = -1;
  while (dirent* g = readdir(d)) {
    const int fd = std::atoi(g->d_name);
    if (fd <= 2) continue;
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 && n == sizeof a && ayniAdres(a, yerel)) {
      bulunan = fd;
    }
  }
  closedir(d);
  return bulunan;
}

int secenek(int fd, int duzey, int ad) {
  int deger = -1;
  socklen_t n = sizeof deger;
  if (getsockopt(fd, duzey, ad, &deger, &n) != 0) return -1;
  return deger;
}

TEST(CanliTutma, RelayBaglantisindaAcik) {
  for (const char* ad : {"HTTPS_PROXY", "https_proxy"}) unsetenv(ad);
  auto [dinleyiciFd, adres] = dinle();
  Soket dinleyici(dinleyiciFd);
  auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
  const std::string url = "wss://127.0.0.1:" + std::to_string(ntohs(adres.sin_port)) + "/";
  Hata arama;
  std::thread arayan([&arama, url, baglam = baglam] {
    auto b = YerelTasima()->Bagla(baglam, url);
    if (!b) arama = b.hata();
  });
  Soket kabul(accept(dinleyici.fd, nullptr, nullptr));
  ASSERT_GE(kabul.fd, 0);
  // The TLS greeting comes after the connect handler, which sets the options first.
  char bayt = 0;
  ASSERT_EQ(recv(kabul.fd, &bayt, 1, 0), 1);
  sockaddr_in ajan{};
  socklen_t n = sizeof ajan;
  ASSERT_EQ(getpeername(kabul.fd, reinterpret_cast<sockaddr*>(&ajan), &n), 0);
  const int fd = yerelAdresliSoket(ajan);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(secenek(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(secenek(fd, IPPROTO_TCP, TCP_KEEPIDLE), 60);
  EXPECT_EQ(secenek(fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
  EXPECT_EQ(secenek(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
  EXPECT_EQ(secenek(fd, IPPROTO_TCP, TCP_NODELAY), 1);
  iptal();
  arayan.join();
  EXPECT_TRUE(arama.Iceriyor(ErrIptal())) << arama.Metin();
}

TEST(CanliTutma, VerilenSurelerAyarlanir) {
  auto [dinleyiciFd, adres] = dinle();
  Soket dinleyici(dinleyiciFd);
  Soket istemci(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(connect(istemci.fd, reinterpret_cast<sockaddr*>(&adres), sizeof adres), 0);
  const CanliTutma ayar{std::chrono::seconds(5), std::chrono::seconds(2), 7};
  EXPECT_FALSE(CanliTutmaAc(static_cast<std::uintptr_t>(istemci.fd), ayar));
  EXPECT_EQ(secenek(istemci.fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(secenek(istemci.fd, IPPROTO_TCP, TCP_KEEPIDLE), 5);
  EXPECT_EQ(secenek(istemci.fd, IPPROTO_TCP, TCP_KEEPINTVL), 2);
  EXPECT_EQ(secenek(istemci.fd, IPPROTO_TCP, TCP_KEEPCNT), 7);
  // Not a socket: a clear error.
  Soket dosya(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const Hata h = CanliTutmaAc(static_cast<std::uintptr_t>(dosya.fd), {});
  EXPECT_TRUE(h);
  EXPECT_EQ(h.Metin().rfind("baglanti: SO_KEEPALIVE ayarlanamadı: ", 0), 0u) << h.Metin();
}

}  // namespace
}  // namespace yorvel::baglanti
