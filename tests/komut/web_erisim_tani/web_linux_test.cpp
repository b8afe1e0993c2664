// The real reader of "web_erisim_tani" on Linux against HTTPS servers that the test starts. The
// address filter never lets the command reach loopback, so the servers listen on 198.51.100.10 in
// a network namespace of the test's own (`unshare -rnm`: a private loopback device, that address on
// it and a hosts file bind-mounted over /etc/hosts); nothing leaves the machine. The outer test
// starts this program again inside the namespace and runs the suite WebAgAlani there.
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "komut/web_erisim_tani/web.h"
#include "ortak/cocuk_surec_linux.h"
#include "ortak/gecici_dizin.h"
#include "platform/soket.h"
#include "sahte.h"
#include "web_erisim_tani/tls_sunucu_linux.h"

// Runs the real web_erisim_tani reader against live TLS servers in two layers. The outer test
// starts this same executable again under unshare, with a marker variable set and a gtest filter.
// The inner run sees the marker, brings up loopback, adds the servers' address and bind-mounts a
// hosts file. It then builds one set of certificates and servers in a static Ortam that every
// WebAgAlani test shares. SetUp skips the tests outside the namespace and fails them inside when
// that setup did not finish.
extern char** environ;

namespace yorvel::komut {
namespace {

// Set to "1" only in the child's environment; every inner-only step checks for it to tell the
// inner run from the outer one.
constexpr const char* kIceride = "YORVEL_WEB_AG_ALANI";
constexpr const char* kSunucuAdresi = "198.51.100.10";
constexpr long kGun = 86'400;

TEST(WebErisimTaniGercek, AyriAgAlanindaCalisir) {
  // The inner run's filter already leaves this suite out; the skip covers a run started with the
  // marker already set.
  if (std::getenv(kIceride) != nullptr) GTEST_SKIP() << "already inside";
  char yol[4096] = {};
  // readlink writes no terminator; the zeroed buffer and the size minus one keep the path
  // terminated.
  ASSERT_GT(readlink("/proc/self/exe", yol, sizeof yol - 1), 0);
  yorvel::test::OrtamDegisikligi ortam = {{kIceride, "1"}};
  // Each GTEST_ variable of the parent is entered with nullopt, keyed by its name cut at '=', so
  // the parent's gtest settings are not passed on and only the explicit filter chooses what runs
  // inside.
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "GTEST_", 6) == 0) ortam[std::string(*e).substr(0, std::strcspn(*e, "="))] = std::nullopt;
  }
  // unshare -r maps the caller to root in a new user namespace, -n gives a fresh network namespace
  // and -m a mount namespace; together they let the inner run set up loopback and /etc/hosts
  // without real privileges.
  yorvel::test::Cocuk ic({"/usr/bin/env", "unshare", "-rnm", yol, "--gtest_filter=WebAgAlani.*"}, ortam);
  const int kod = ic.Bitir(std::chrono::minutes(4));
  std::cout << ic.Cikti() << ic.HataCiktisi();
  EXPECT_EQ(kod, 0) << "the suite inside the namespace failed (see above)";
}

// Loopback up, the servers' address on it, the test's names in /etc/hosts.
bool agAlaniniKur(const std::string& hosts) {
  // The datagram socket serves only as a handle for the interface ioctls.
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq ifr{};
  std::strcpy(ifr.ifr_name, "lo");
  // Flags are read first and IFF_UP is ORed in, so lo's other flags stay as they were; each later
  // step runs only if every earlier one succeeded.
  bool tamam = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
  tamam = tamam && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
  ifreq adres{};
  std::strcpy(adres.ifr_name, "lo:1");
  auto* sin = reinterpret_cast<sockaddr_in*>(&adres.ifr_addr);
  sin->sin_family = AF_INET;
  inet_pton(AF_INET, kSunucuAdresi, &sin->sin_addr);
  tamam = tamam && ioctl(s, SIOCSIFADDR, &adres) == 0;
  close(s);
  // The bind mount exists only in this mount namespace, so the machine's own /etc/hosts is never
  // touched.
  return tamam && mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
}

// A whole HTTP/1.1 answer with a two-byte body, so the client can read it to its end by
// Content-Length.
std::string yanit(int durum, const std::string& tarih) {
  return "HTTP/1.1 " + std::to_string(durum) + " X\r\nDate: " + tarih + "\r\nContent-Length: 2\r\n\r\nok";
}

// The HTTP Date form of now plus kaydir seconds in UTC; kaydir -730*kGun gives a date two years
// back.
std::string httpTarihi(long kaydir) {
  const std::time_t t = std::time(nullptr) + kaydir;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char metin[64];
  std::strftime(metin, sizeof metin, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return metin;
}

class WebAgAlani : public ::testing::Test {
 protected:
  struct Ortam {
    yorvel::test::GeciciDizin klasor;
    std::unique_ptr<test::Sertifika> kok, ara, gecerli, eski, baska, kendi;
    std::unique_ptr<test::Sunucu> gecerliS, eskiS, saatS, yanlisS, kendiS, bakimS, sessizS, duzS;
    std::uint16_t kapaliPort = 0;
  };
  // Stays null in the outer run; after a failed namespace setup it exists but holds no servers.
  static inline Ortam* o = nullptr;

  static void SetUpTestSuite() {
    // Outside the namespace nothing is built; SetUp skips every fixture test there.
    if (std::getenv(kIceride) == nullptr) return;
    o = new Ortam;
    // geri.yorvel.test resolves to loopback to drive the ic_ag reason, and yok.yorvel.test is
    // absent so its look-up fails.
    const std::string hosts = o->klasor.Yaz(
        "hosts", std::string("127.0.0.1 localhost geri.yorvel.test\n") + kSunucuAdresi +
                     " gecerli.yorvel.test eski.yorvel.test saat.yorvel.test yanlis.yorvel.test"
                     " kendi.yorvel.test bakim.yorvel.test duz.yorvel.test\n");
    // Returning here leaves o without servers, which SetUp turns into a failure for each test.
    if (!agAlaniniKur(hosts)) {
      std::perror("ağ alanı kurulamadı");
      return;
    }
    using test::SertifikaYap;
    // Leaves are signed by the intermediate, so a server must send it with the leaf for a chain to
    // reach the root.
    o->kok = SertifikaYap("", -kGun, 3650 * kGun, nullptr, true);
    o->ara = SertifikaYap("", -kGun, 3650 * kGun, o->kok.get(), true);
    // One hour beyond ninety days keeps days-left at 90 while the test runs.
    o->gecerli = SertifikaYap("gecerli.yorvel.test", -kGun, 90 * kGun + 3600, o->ara.get(), false);
    // Expired two days ago, which is why the saat case expects -2 days left.
    o->eski = SertifikaYap("eski.yorvel.test", -400 * kGun, -2 * kGun, o->ara.get(), false);
    o->baska = SertifikaYap("baska.yorvel.test", -kGun, 90 * kGun, o->ara.get(), false);
    // Signed by its own key and not an authority, so no chain reaches the root.
    o->kendi = SertifikaYap("kendi.yorvel.test", -kGun, 90 * kGun, nullptr, false);
    // Only the test's authority is trusted.
    setenv("SSL_CERT_FILE", o->klasor.Yaz("kok.pem", o->kok->Pem()).c_str(), 1);
    // An empty folder as SSL_CERT_DIR means the directory look-up adds nothing beside kok.pem.
    setenv("SSL_CERT_DIR", o->klasor.Klasor("bos").c_str(), 1);

    // Each answerer sends the given status with the current time as Date, so the skew stays near
    // zero.
    const auto simdi = [](int durum) { return [durum](const std::string&) { return yanit(durum, httpTarihi(0)); }; };
    using test::Sunucu;
    o->gecerliS = std::make_unique<Sunucu>(kSunucuAdresi, o->gecerli.get(), o->ara.get(), simdi(404));
    o->eskiS = std::make_unique<Sunucu>(kSunucuAdresi, o->eski.get(), o->ara.get(), simdi(200));
    // Its clock is two years behind ours: ours is the one that is wrong.
    o->saatS = std::make_unique<Sunucu>(kSunucuAdresi, o->eski.get(), o->ara.get(),
                                        [](const std::string&) { return yanit(200, httpTarihi(-730 * kGun)); });
    // A valid chain issued for baska.yorvel.test, served under yanlis.yorvel.test, so only the
    // name check fails.
    o->yanlisS = std::make_unique<Sunucu>(kSunucuAdresi, o->baska.get(), o->ara.get(), simdi(200));
    o->kendiS = std::make_unique<Sunucu>(kSunucuAdresi, o->kendi.get(), nullptr, simdi(200));
    // The same self-signed leaf as kendiS, but the 503 status must still decide the reason.
    o->bakimS = std::make_unique<Sunucu>(kSunucuAdresi, o->kendi.get(), nullptr, simdi(503));
    o->sessizS = std::make_unique<Sunucu>(kSunucuAdresi, o->gecerli.get(), o->ara.get(),
                                          [](const std::string&) { return std::string(); });
    o->duzS = std::make_unique<Sunucu>(kSunucuAdresi, nullptr, nullptr,
                                       [](const std::string&) { return std::string("HTTP/1.1 400 X\r\n\r\n"); });
    // Bound only long enough to learn a port the system hands out; its destructor at the end of
    // this block stops its thread and closes the socket.
    test::Sunucu gecici(kSunucuAdresi, nullptr, nullptr, [](const std::string&) { return std::string(); });
    o->kapaliPort = gecici.port;  // nothing listens there once it is gone
  }
  static void TearDownTestSuite() {
    delete o;
    o = nullptr;
  }
  void SetUp() override {
    if (std::getenv(kIceride) == nullptr) GTEST_SKIP() << "runs inside its own network namespace";
    // A set gecerliS shows that setup reached the servers; without this check the tests would
    // dereference null servers.
    ASSERT_TRUE(o && o->gecerliS) << "the namespace could not be set up";
  }

  // A fresh executor with internal access off; one successful result is expected and returned for
  // the field checks.
  static protokol::Sonuc calistir(const std::string& hedef, std::uint16_t port, const std::string& yol = "/") {
    auto y = YeniYurutucu(false);
    auto s = y->Yurut(Baglam::Arka(), test::KomutYap("web_erisim_tani",
                                                     {{"hedef", hedef}, {"port", port}, {"yol", yol}}));
    EXPECT_EQ(s.size(), 1u);
    EXPECT_TRUE(s.at(0).Ok);
    return s.at(0);
  }
};

// Each helper reads one named field; at() throws on a missing one, which fails the test.
std::string neden(const protokol::Sonuc& s) { return *s.Alanlar.at("neden").Metin(); }
std::int64_t sayi(const protokol::Sonuc& s, const char* k) { return *s.Alanlar.at(k).Tam(); }
bool mantik(const protokol::Sonuc& s, const char* k) { return *s.Alanlar.at(k).Mantik(); }

TEST_F(WebAgAlani, GecerliSiteVeIstegi) {
  const auto s = calistir("gecerli.yorvel.test", o->gecerliS->port, "/saglik");
  EXPECT_EQ(neden(s), "erisilebilir");
  EXPECT_TRUE(mantik(s, "sertifika_gecerli"));
  EXPECT_EQ(sayi(s, "sertifika_gun_kaldi"), 90);
  EXPECT_EQ(sayi(s, "http_durum"), 404);
  // Five seconds allow for the gap between the server's Date and the command's own clock.
  EXPECT_LE(std::abs(sayi(s, "saat_sapma_sn")), 5);
  EXPECT_EQ(o->gecerliS->SunucuAdi(), "gecerli.yorvel.test");
  EXPECT_EQ(o->gecerliS->Istek(),
            "GET /saglik HTTP/1.1\r\nHost: gecerli.yorvel.test\r\nUser-Agent: VelnorYorvel-Tani/1\r\n"
            "Connection: close\r\n\r\n");
}

TEST_F(WebAgAlani, SertifikaVeSunucuNedenleri) {
  const struct {
    const char* hedef;
    std::uint16_t port;
    const char* neden;
    int durum;
  } durumlar[] = {
      {"eski.yorvel.test", o->eskiS->port, "sertifika_suresi_dolmus", 200},
      {"saat.yorvel.test", o->saatS->port, "saat_yanlis", 200},
      {"yanlis.yorvel.test", o->yanlisS->port, "sertifika_yanlis", 200},
      {"kendi.yorvel.test", o->kendiS->port, "sertifika_gecersiz", 200},
      {"bakim.yorvel.test", o->bakimS->port, "sunucu_bakim", 503},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.hedef);
    const auto s = calistir(d.hedef, d.port);
    EXPECT_EQ(neden(s), d.neden);
    // Each case completes the handshake yet is not accepted; which fault names the reason differs
    // by case.
    EXPECT_TRUE(mantik(s, "tls_ok"));
    EXPECT_FALSE(mantik(s, "sertifika_gecerli"));
    EXPECT_EQ(sayi(s, "http_durum"), d.durum);
  }
  const auto saat = calistir("saat.yorvel.test", o->saatS->port);
  // The skew is our time minus the server's: the server dates itself 730 days back, and with the
  // certificate rejected that turns the reason into saat_yanlis.
  EXPECT_NEAR(static_cast<double>(sayi(saat, "saat_sapma_sn")), 730.0 * kGun, 5);
  EXPECT_EQ(sayi(saat, "sertifika_gun_kaldi"), -2);
}

TEST_F(WebAgAlani, ErkenBitenYollar) {
  const struct {
    const char* hedef;
    std::uint16_t port;
    const char* neden;
  } durumlar[] = {
      {"yok.yorvel.test", 443, "dns_yok"},
      {"geri.yorvel.test", 443, "ic_ag"},
      {"duz.yorvel.test", o->duzS->port, "tls_yok"},
      {"gecerli.yorvel.test", o->kapaliPort, "baglanti_yok"},
      {"gecerli.yorvel.test", o->sessizS->port, "bilinmiyor"},  // answers nothing for 3 s
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.hedef);
    const auto s = calistir(d.hedef, d.port);
    EXPECT_EQ(neden(s), d.neden);
    // Early exits still report all ten fields, with the later ones at their zero values.
    EXPECT_EQ(s.Alanlar.size(), 10u);
    EXPECT_EQ(sayi(s, "http_durum"), 0);
  }
  // sessizS serves a valid chain, so the certificate verdict stands although no HTTP answer came.
  EXPECT_TRUE(mantik(calistir("gecerli.yorvel.test", o->sessizS->port), "sertifika_gecerli"));
}

TEST(WebErisimTaniGercek, RotaKaynagi) {
  EXPECT_EQ(*platform::RotaKaynagi("127.0.0.1", 80), "127.0.0.1");
  // A name that is not an address yields no source address.
  EXPECT_FALSE(platform::RotaKaynagi("bir-ad", 80));
}

}  // namespace
}  // namespace yorvel::komut
