// The real resolver and connector of this platform, on the loopback interface only.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "komut/ag_tani/ag.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

using namespace std::chrono_literals;

// A listening socket on 127.0.0.1 with a port of the system's choice.
struct Dinleyici {
  int fd = -1;
  std::uint16_t port = 0;
  explicit Dinleyici(int kuyruk) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(fd, kuyruk) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      ADD_FAILURE() << "dinleyici kurulamadı";
    }
    port = ntohs(a.sin_port);
  }
  ~Dinleyici() { close(fd); }
};

TEST(YerelAg, GeriDonguyeBaglanir) {
  Dinleyici d(4);
  auto ag = YerelAgServisi();
  const Hata h = ag->Baglan(Baglam::Arka(), "127.0.0.1", d.port, kBaglantiSuresi);
  EXPECT_FALSE(h) << h.Metin();
}

TEST(YerelAg, KapaliPortHataVerir) {
  std::uint16_t port;
  {
    Dinleyici d(1);
    port = d.port;
  }  // closed again: nothing listens on it now
  auto ag = YerelAgServisi();
  const Hata h = ag->Baglan(Baglam::Arka(), "127.0.0.1", port, kBaglantiSuresi);
  EXPECT_TRUE(h);
  EXPECT_FALSE(ag->Baglan(Baglam::Arka(), "bir-ad", 80, kBaglantiSuresi).Metin().empty());
}

// A listener whose accept queue is full leaves further connection attempts hanging.
struct DoluDinleyici : Dinleyici {
  std::vector<int> istemciler;
  DoluDinleyici() : Dinleyici(0) {
    for (int i = 0; i < 4; ++i) {
      const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(port);
      [[maybe_unused]] int r = connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      istemciler.push_back(c);
    }
    // The first one fills the queue once it is connected.
    pollfd p{istemciler.front(), POLLOUT, 0};
    [[maybe_unused]] const int hazir = poll(&p, 1, 10'000);
  }
  ~DoluDinleyici() {
    for (int c : istemciler) close(c);
  }
};

TEST(YerelAg, AsiliBaglantiSureyleYaDaIptalleBiter) {
  DoluDinleyici d;
  auto ag = YerelAgServisi();

  const Hata zaman = ag->Baglan(Baglam::Arka(), "127.0.0.1", d.port, 150ms);
  ASSERT_TRUE(zaman) << "the full listener accepted; the case cannot be built here";
  EXPECT_FALSE(zaman.Iceriyor(ErrIptal()));

  auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
  std::thread iptalci([iptal = iptal] {
    std::this_thread::sleep_for(50ms);
    iptal();
  });
  const Hata iptalEdildi = ag->Baglan(baglam, "127.0.0.1", d.port, 1h);
  iptalci.join();
  EXPECT_TRUE(iptalEdildi.Iceriyor(ErrIptal())) << iptalEdildi.Metin();

  auto [bitmis, bitir] = Baglam::Iptalli(Baglam::Arka());
  bitir();
  EXPECT_TRUE(ag->Baglan(bitmis, "127.0.0.1", d.port, 1h).Iceriyor(ErrIptal()));
}

TEST(YerelAg, YalnizGeriDongudeCozulenAdHedefYasak) {
  auto y = YeniYurutucu(true);  // internal-network access never opens loopback
  const auto sonuclar = y->Yurut(Baglam::Arka(), test::KomutYap("ag_tani", {{"hedef", "localhost"},
                                                                           {"port", 80}}));
  ASSERT_EQ(sonuclar.size(), 1u);
  EXPECT_FALSE(sonuclar[0].Ok);
  EXPECT_EQ(sonuclar[0].Hata, "hedef_yasak");
}

TEST(YerelAg, CozucuIptalEdilir) {
  auto [bitmis, bitir] = Baglam::Iptalli(Baglam::Arka());
  bitir();
  const auto r = YerelAgServisi()->Coz(bitmis, "localhost");
  // Either the look-up had already finished or the wait ended with the context.
  if (!r.Tamam()) {
    EXPECT_TRUE(r.hata().Iceriyor(ErrIptal()));
  }
}

}  // namespace
}  // namespace yorvel::komut
