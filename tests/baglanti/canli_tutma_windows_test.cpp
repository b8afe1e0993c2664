// Keepalive on a Winsock socket, read back with getsockopt.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include "baglanti/canli_tutma.h"

namespace yorvel::baglanti {
namespace {

// Starts Winsock 2.2 and cleans it up on destruction; it is declared before the sockets so it
// outlives them.
struct Winsock {
  Winsock() {
    WSADATA veri;
    WSAStartup(MAKEWORD(2, 2), &veri);
  }
  ~Winsock() { WSACleanup(); }
};

struct Soket {
  SOCKET s;
  explicit Soket(SOCKET yeni) : s(yeni) {}
  ~Soket() {
    if (s != INVALID_SOCKET) closesocket(s);
  }
};

// Reads an option into a DWORD and returns -1 when getsockopt fails, which the test uses to detect
// options the system lacks.
int secenek(SOCKET s, int duzey, int ad) {
  DWORD deger = 0;
  int n = sizeof deger;
  if (getsockopt(s, duzey, ad, reinterpret_cast<char*>(&deger), &n) != 0) return -1;
  return static_cast<int>(deger);
}

TEST(CanliTutma, VerilenSurelerAyarlanir) {
  Winsock ws;
  Soket dinleyici(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int n = sizeof a;
  ASSERT_EQ(bind(dinleyici.s, reinterpret_cast<sockaddr*>(&a), n), 0);
  ASSERT_EQ(listen(dinleyici.s, 4), 0);
  // Port 0 lets the system choose; getsockname writes the chosen port back into a so the client
  // can connect to it.
  ASSERT_EQ(getsockname(dinleyici.s, reinterpret_cast<sockaddr*>(&a), &n), 0);
  Soket istemci(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  ASSERT_EQ(connect(istemci.s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

  const Hata h = CanliTutmaAc(static_cast<std::uintptr_t>(istemci.s), {std::chrono::seconds(5), std::chrono::seconds(2), 7});
  EXPECT_FALSE(h) << h.Metin();
  EXPECT_EQ(secenek(istemci.s, SOL_SOCKET, SO_KEEPALIVE), 1);
  // TCP_KEEPALIVE (3), TCP_KEEPINTVL (17) and TCP_KEEPCNT (16), where the system has them.
  if (secenek(istemci.s, IPPROTO_TCP, 3) >= 0) {
    EXPECT_EQ(secenek(istemci.s, IPPROTO_TCP, 3), 5);
    EXPECT_EQ(secenek(istemci.s, IPPROTO_TCP, 17), 2);
    EXPECT_EQ(secenek(istemci.s, IPPROTO_TCP, 16), 7);
  }
  // An invalid socket must give an error rather than succeed silently.
  EXPECT_TRUE(CanliTutmaAc(static_cast<std::uintptr_t>(INVALID_SOCKET), {}));
}

}  // namespace
}  // namespace yorvel::baglanti
