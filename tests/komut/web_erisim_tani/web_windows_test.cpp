// The real reader of "web_erisim_tani" on Windows, as far as Wine and no server certificate allow:
// the chain and host-name checks over certificates made for the test (their authority is not a
// trusted root here, so no chain verifies), a handshake that cannot complete, and the browser's
// registry readings. Handshakes with real servers are tested on Linux only.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "kayit_defteri_fiksturu_windows.h"
#include "komut/web_erisim_tani/web.h"
#include "komut/web_erisim_tani/web_windows.h"

namespace yorvel::komut {
namespace {

using namespace std::chrono;

// Hex text that onaltilik turns into the bytes of the certificate placed after the leaf in the
// chains of SertifikaIncelemesi.
constexpr const char* kKok =
    "308201493081f1a003020102021452219649ed7da4a48ee66444b8aa9eda6ef2cbcd300a06082a8648ce3d040302301a3118"
    "301606035504030c0f596f7276656c2054657374204b6f6b3020170d3230303130313030303030305a180f32313230303130"
    "313030303030305a301a3118301606035504030c0f596f7276656c2054657374204b6f6b3059301306072a8648ce3d020106"
    "082a8648ce3d03010703420004094572d70c3f0f36b479736138b9d0ec4051999d7fcdd240c0c23cc4b508cec9bcdac19120"
    "d65675844cc2b9e7b40612416ced994b6e00a55adc930137c1c5b0a3133011300f0603551d130101ff040530030101ff300a"
    "06082a8648ce3d0403020347003044022063a2464068e95a1861faabdf5a83b5dfebc8f4dedd61fb317ba39b7f28cbc03802"
    "203aff5c8d01091d51dbf1dcd5b5e2be8b8c742d9db009b9b3add2bdae6302d177";
// Hex of the leaf whose cases expect a match for its own host name and an end long after kSimdi.
constexpr const char* kGecerli =
    "3082017230820119a003020102021404b11060ad570a1e37f87dad8d34688df53699a2300a06082a8648ce3d040302301a31"
    "18301606035504030c0f596f7276656c2054657374204b6f6b3020170d3230303130313030303030305a180f323132303031"
    "30313030303030305a301e311c301a06035504030c1367656365726c692e796f7276656c2e746573743059301306072a8648"
    "ce3d020106082a8648ce3d030107034200041251551d9957105094f55624cbf26b2070c52aaca6021159e28ed61959648fad"
    "e087b4bdad3bb7b39322120adeaeabdaeb26b8956c5282f7896ae2f4a3c0e5bba3373035301e0603551d1104173015821367"
    "656365726c692e796f7276656c2e7465737430130603551d25040c300a06082b06010505070301300a06082a8648ce3d0403"
    "020347003044022074ec5a3d6a370723c3ac0f09d4a387ff08a70b97f868f8e7b9db3b900536f35e0220012a78649291fea7"
    "4650280b42c9292d9b927dad3d469a1acfbfc9b857d5f55b";
// Hex of a leaf whose end lies before kSimdi, so its case checks that an ended leaf still reports
// its name match and its end time.
constexpr const char* kEski =
    "3082016c30820111a00302010202142dcd826cd184db5a6c8ad2a93d59e4a7d984bf65300a06082a8648ce3d040302301a31"
    "18301606035504030c0f596f7276656c2054657374204b6f6b301e170d3139303130313030303030305a170d323030313031"
    "3030303030305a301b3119301706035504030c1065736b692e796f7276656c2e746573743059301306072a8648ce3d020106"
    "082a8648ce3d030107034200042febae8c7d133be2a7184d7db2810b58df8c8f66aa63849c14f0fe395fdeef3c8ae5974339"
    "fd69c4b0045a9553f3dde8f9d4535575da7562ab46ef72dc15544aa3343032301b0603551d1104143012821065736b692e79"
    "6f7276656c2e7465737430130603551d25040c300a06082b06010505070301300a06082a8648ce3d04030203490030460221"
    "00ead07eb56259df44b7a5474f63673403d623b9dcfd6540e83dbd2a65398e0b04022100e036c07a9bd9eeb83529efd117b6"
    "093eb34a08ed2d9e42a026f4918ba39a3c7f";

// Reads two hex digits at a time, so "0aff" gives {10, 255}; the loop needs i + 1 < size, so a
// last odd digit is dropped, and a pair that does not start with a hex digit makes std::stoi
// throw.
std::vector<std::uint8_t> onaltilik(std::string_view h) {
  std::vector<std::uint8_t> b;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return b;
}

// A fixed "now" handed to the checks, so whether a certificate has ended does not hang on the
// clock of the machine running the test.
const DuvarSaati::time_point kSimdi = sys_days(year(2026) / December / 17);

TEST(WebWindows, SertifikaIncelemesi) {
  const auto gecerli = onaltilik(kGecerli), eski = onaltilik(kEski), kok = onaltilik(kKok);
  // der holds the chain with the leaf first. The rows cover a full chain, a lone leaf with a
  // trailing dot on the host (still a match), a host the leaf does not name, an ended leaf, and an
  // empty chain, which yields no leaf and a default end time.
  const struct {
    std::vector<std::vector<std::uint8_t>> der;
    const char* host;
    bool yaprak, adEslesir;
    DuvarSaati::time_point bitis;
  } durumlar[] = {
      {{gecerli, kok}, "gecerli.yorvel.test", true, true, sys_days(year(2120) / January / 1)},
      {{gecerli}, "gecerli.yorvel.test.", true, true, sys_days(year(2120) / January / 1)},
      {{gecerli, kok}, "baska.yorvel.test", true, false, sys_days(year(2120) / January / 1)},
      {{eski, kok}, "eski.yorvel.test", true, true, sys_days(year(2020) / January / 1)},
      {{}, "gecerli.yorvel.test", false, false, {}},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.host);
    // The check gets the whole chain, the host to match and the time to judge against.
    const SertifikaDurumu s = wtWebSertifika(d.der, d.host, kSimdi);
    EXPECT_EQ(s.yaprakVar, d.yaprak);
    EXPECT_EQ(s.adEslesir, d.adEslesir);
    // The expected ends are whole days, so the end read from the leaf must fall exactly on
    // midnight of that day.
    EXPECT_EQ(s.bitis, d.bitis);
    EXPECT_FALSE(s.gecerli);  // the test's authority is no trusted root
  }
}

// A loopback socket that listens but never accepts nor writes: the TCP connect still completes
// through the backlog, so only the handshake is left waiting on a reply that never comes.
TEST(WebWindows, YanitsizSunucudaElSikismaBiter) {
  WSADATA veri;
  // Winsock must be started before any socket call here.
  WSAStartup(MAKEWORD(2, 2), &veri);
  const SOCKET dinle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // n is in and out: it gives bind the size and receives the size getsockname fills in.
  int n = sizeof a;
  // a was zeroed, so port 0 lets the system pick a free port, which getsockname then reads back
  // into a.
  ASSERT_EQ(bind(dinle, reinterpret_cast<sockaddr*>(&a), n), 0);
  ASSERT_EQ(listen(dinle, 4), 0);
  ASSERT_EQ(getsockname(dinle, reinterpret_cast<sockaddr*>(&a), &n), 0);

  auto web = YerelWebServisi();
  // The port comes back in network order and Baglan takes it in host order; 3000 ms bounds the
  // connect.
  auto tls = web->Baglan(Baglam::Arka(), "127.0.0.1", ntohs(a.sin_port), milliseconds(3000));
  ASSERT_TRUE(tls) << tls.hata().Metin();
  // ElSikis takes an absolute deadline, not a duration; 300 ms keeps the failing handshake short.
  const Hata h = (*tls)->ElSikis(Baglam::Arka(), "site.example", steady_clock::now() + milliseconds(300));
  // Hata converts to true when it holds an error.
  EXPECT_TRUE(h);
  // After a failed handshake no leaf is known.
  EXPECT_FALSE((*tls)->Sertifika("site.example", kSimdi).yaprakVar);
  // The listener is closed before Winsock is shut down.
  closesocket(dinle);
  WSACleanup();
}

// A handshake and request with a real server on this machine, when one is named: the Windows
// build has no TLS server of its own, so this runs by hand beside a server of the host, e.g.
//   openssl s_server -accept 127.0.0.1:8443 -cert c.pem -key k.pem -www &
//   YORVEL_WEB_TLS_PORTU=8443 wine64 komut_test.exe --gtest_filter=WebWindows.*
TEST(WebWindows, YerelSunucuylaKonusur) {
  // Without this variable the test is skipped rather than failed.
  const char* port = std::getenv("YORVEL_WEB_TLS_PORTU");
  if (port == nullptr) GTEST_SKIP() << "no server named";
  auto web = YerelWebServisi();
  // A value that is not a number gives port 0 through std::atoi.
  auto tls = web->Baglan(Baglam::Arka(), "127.0.0.1", static_cast<std::uint16_t>(std::atoi(port)), milliseconds(3000));
  ASSERT_TRUE(tls) << tls.hata().Metin();
  // One deadline serves both the handshake and the request below.
  const auto son = steady_clock::now() + milliseconds(3000);
  const Hata h = (*tls)->ElSikis(Baglam::Arka(), "localhost", son);
  ASSERT_FALSE(h) << h.Metin();
  // Judged by the service's own clock, since the server's certificate must be current now, not at
  // kSimdi.
  const SertifikaDurumu s = (*tls)->Sertifika("localhost", web->Simdi());
  EXPECT_TRUE(s.yaprakVar);
  EXPECT_TRUE(s.adEslesir);
  EXPECT_GT(s.bitis, web->Simdi());
  // The request runs over the connection that was just handshaken and expects HTTP status 200.
  EXPECT_EQ(webIstek(Baglam::Arka(), **tls, "localhost", "/", son).durum, 200);
}

TEST(WebWindows, TarayiciKayitlari) {
  // The checks below expect Metin to write the value and Sil to leave it absent.
  test::GeciciDeger progId(HKEY_CURRENT_USER,
                           L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice",
                           L"ProgId");
  test::GeciciDeger surum(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Google\\Chrome\\BLBeacon", L"version");
  progId.Metin(L"ChromeHTML");
  surum.Metin(L"120.0.6099.71");
  auto web = YerelWebServisi();
  // The ProgId picks the browser and the version value is joined to its name after one space.
  EXPECT_EQ(varsayilanTarayici(*web), "Google Chrome 120.0.6099.71");
  surum.Sil();
  // Without a version only the name is returned.
  EXPECT_EQ(varsayilanTarayici(*web), "Google Chrome");
  progId.Sil();
  // Without a ProgId the result is an empty string, not an error.
  EXPECT_EQ(varsayilanTarayici(*web), "");
}

}  // namespace
}  // namespace yorvel::komut
