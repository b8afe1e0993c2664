// The real resolver and connector of this platform, on the loopback interface only.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include "komut/ag_tani/ag.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

// A listening socket on 127.0.0.1 with a port of the system's choice.
struct Dinleyici {
  SOCKET s = INVALID_SOCKET;
  std::uint16_t port = 0;
  Dinleyici() {
    WSADATA veri;
    WSAStartup(MAKEWORD(2, 2), &veri);
    s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int n = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(s, 4) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      ADD_FAILURE() << "dinleyici kurulamadı";
    }
    port = ntohs(a.sin_port);
  }
  ~Dinleyici() {
    closesocket(s);
    WSACleanup();
  }
};

TEST(YerelAg, GeriDonguyeBaglanirKapaliPortaBaglanamaz) {
  auto ag = YerelAgServisi();
  std::uint16_t port;
  {
    Dinleyici d;
    port = d.port;
    const Hata h = ag->Baglan(Baglam::Arka(), "127.0.0.1", d.port, kBaglantiSuresi);
    EXPECT_FALSE(h) << h.Metin();
  }
  EXPECT_TRUE(ag->Baglan(Baglam::Arka(), "127.0.0.1", port, kBaglantiSuresi));
  EXPECT_TRUE(ag->Baglan(Baglam::Arka(), "bir-ad", 80, kBaglantiSuresi));
}

TEST(YerelAg, YalnizGeriDongudeCozulenAdHedefYasak) {
  auto y = YeniYurutucu(true);  // internal-network access never opens loopback
  const auto sonuclar = y->Yurut(Baglam::Arka(), test::KomutYap("ag_tani", {{"hedef", "localhost"},
                                                                           {"port", 80}}));
  ASSERT_EQ(sonuclar.size(), 1u);
  EXPECT_EQ(sonuclar[0].Hata, "hedef_yasak");
}

}  // namespace
}  // namespace yorvel::komut
