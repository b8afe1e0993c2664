// Sockets on Windows: Winsock started once for the process, getaddrinfo, non-blocking sockets
// waited for with select in short slices so that the context's end is seen soon.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <cstddef>
#include <utility>

#include "platform/soket.h"
#include "platform/soket_cozucu.h"

namespace yorvel::platform {
namespace {

// The longest single wait; the context is looked at between two.
constexpr std::int64_t kDilimMs = 50;

// Winsock is started once for the process and left running.
Hata winsockHazir() {
  // The lambda runs WSAStartup once, on the first call. Later calls reuse the stored result, so a
  // failed start is reported again with the same code and is not retried.
  static const int sonuc = [] {
    WSADATA veri;
    return WSAStartup(MAKEWORD(2, 2), &veri);
  }();
  return sonuc == 0 ? Hata() : SoketHatasi("Winsock başlatılamadı", sonuc);
}

// Soket keeps the handle as an intptr_t, and this turns it back into a SOCKET for Winsock calls.
SOCKET tutamak(const Soket& s) { return static_cast<SOCKET>(s.Al()); }

}  // namespace

namespace cozucu {
// Lets the shared resolver code report its failures in the same "soket: …: Winsock hata kodu N"
// form as the rest of this file.
Hata cozumHatasi(std::string_view ne, int kod) { return SoketHatasi(ne, kod); }
}  // namespace cozucu

void Soket::Kapat() {
  // Setting the handle back to kYok after closing makes a second Kapat do nothing.
  if (t_ != kYok) closesocket(static_cast<SOCKET>(t_));
  t_ = kYok;
}

Hata SoketHatasi(std::string_view ne, int kod) {
  return Hata::Yeni("soket: " + std::string(ne) + ": Winsock hata kodu " + std::to_string(kod));
}

Beklenen<std::vector<std::string>> AdCoz(const std::string& host) {
  if (Hata h = winsockHazir()) return h;
  return cozucu::metinler(host);
}

// Each pass checks the context first, then the deadline, then waits at most kDilimMs. With 120 ms
// left the waits are 50, 50 and 20 ms, and the next pass sees kalan <= 0 and returns a timeout.
// Readiness and an error condition both end the wait with success, so the caller learns the real
// outcome from its next call.
Hata SoketBekle(const BaglamPtr& baglam, const Soket& soket, Yon yon, SonTarih son) {
  for (;;) {
    if (baglam->Bitti()) return Hata::Sar("soket: bekleme yarıda kaldı: ", baglam->Neden());
    const std::int64_t kalan = KalanMs(son);
    if (kalan <= 0) return Hata::Yeni("soket: zaman aşımı");
    const std::int64_t dilim = std::min(kalan, kDilimMs);
    fd_set hazir, hatali;
    FD_ZERO(&hazir);
    FD_ZERO(&hatali);
    FD_SET(tutamak(soket), &hazir);
    FD_SET(tutamak(soket), &hatali);  // a failed connection attempt is reported here
    // Splits the slice into seconds and microseconds; 50 ms gives {0, 50000}.
    timeval tv{static_cast<long>(dilim / 1000), static_cast<long>(dilim % 1000 * 1000)};
    const int n = select(0, yon == Yon::Okuma ? &hazir : nullptr, yon == Yon::Yazma ? &hazir : nullptr,
                         &hatali, &tv);
    if (n == SOCKET_ERROR) return SoketHatasi("beklenemedi", WSAGetLastError());
    // A result of zero means only that the slice ran out, so the loop checks the context and
    // deadline again.
    if (n > 0) return {};
  }
}

Beklenen<Soket> TcpBaglan(const BaglamPtr& baglam, const std::string& adres, std::uint16_t port,
                          std::chrono::milliseconds sure) {
  // The deadline is taken before Winsock starts and the address is parsed, so that time also
  // counts against `sure`.
  const SonTarih son = SonTarihSonra(sure);
  if (Hata h = winsockHazir()) return h;
  const auto liste = cozucu::sayisal(adres, port, SOCK_STREAM);
  if (!liste) return liste.hata();
  // Only the first address in the list is tried.
  const addrinfo* a = liste->get();
  Soket soket(static_cast<std::intptr_t>(socket(a->ai_family, SOCK_STREAM, IPPROTO_TCP)));
  if (tutamak(soket) == INVALID_SOCKET) return SoketHatasi("soket açılamadı", WSAGetLastError());
  u_long bloklamaz = 1;
  if (ioctlsocket(tutamak(soket), FIONBIO, &bloklamaz) != 0) {
    return SoketHatasi("soket ayarlanamadı", WSAGetLastError());
  }
  // A non-blocking connect may succeed at once. WSAEWOULDBLOCK means it is still in progress and
  // must be waited for.
  if (connect(tutamak(soket), a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) return soket;
  const int baglanHatasi = WSAGetLastError();
  if (baglanHatasi != WSAEWOULDBLOCK) return SoketHatasi("bağlanılamadı", baglanHatasi);
  if (Hata h = SoketBekle(baglam, soket, Yon::Yazma, son)) return Hata::Sar("soket: bağlanılamadı: ", h);
  // Once select reports the socket as writable or failed, SO_ERROR holds the connection's result,
  // and zero means it connected.
  int hata = 0;
  int uzunluk = sizeof hata;
  if (getsockopt(tutamak(soket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&hata), &uzunluk) != 0) {
    return SoketHatasi("bağlantı durumu okunamadı", WSAGetLastError());
  }
  if (hata != 0) return SoketHatasi("bağlanılamadı", hata);
  return soket;
}

Hata SoketYaz(const BaglamPtr& baglam, const Soket& soket, std::span<const std::uint8_t> veri, SonTarih son) {
  while (!veri.empty()) {
    // Each send is capped at 1 MiB so the length fits in an int. A partial send only moves the
    // span forward.
    const int parca = static_cast<int>(std::min<std::size_t>(veri.size(), 1 << 20));
    const int n = send(tutamak(soket), reinterpret_cast<const char*>(veri.data()), parca, 0);
    if (n != SOCKET_ERROR) {
      veri = veri.subspan(static_cast<std::size_t>(n));
      continue;
    }
    const int hata = WSAGetLastError();
    if (hata != WSAEWOULDBLOCK) return SoketHatasi("yazılamadı", hata);
    if (Hata h = SoketBekle(baglam, soket, Yon::Yazma, son)) return h;
  }
  return {};
}

Beklenen<std::size_t> SoketOku(const BaglamPtr& baglam, const Soket& soket, std::span<std::uint8_t> tampon,
                               SonTarih son) {
  // A result of 0 from recv is returned unchanged and means the peer closed the connection.
  const int boy = static_cast<int>(std::min<std::size_t>(tampon.size(), 1 << 20));
  for (;;) {
    const int n = recv(tutamak(soket), reinterpret_cast<char*>(tampon.data()), boy, 0);
    if (n != SOCKET_ERROR) return static_cast<std::size_t>(n);
    const int hata = WSAGetLastError();
    if (hata != WSAEWOULDBLOCK) return SoketHatasi("okunamadı", hata);
    if (Hata h = SoketBekle(baglam, soket, Yon::Okuma, son)) return h;
  }
}

// Connecting a UDP socket sends nothing but makes the system choose a route. getsockname then
// returns the local address that traffic to this destination would leave from.
Beklenen<std::string> RotaKaynagi(const std::string& ipv4, std::uint16_t port) {
  if (Hata h = winsockHazir()) return h;
  const auto liste = cozucu::sayisal(ipv4, port, SOCK_DGRAM);
  if (!liste) return liste.hata();
  const addrinfo* a = liste->get();
  Soket soket(static_cast<std::intptr_t>(socket(a->ai_family, SOCK_DGRAM, IPPROTO_UDP)));
  if (tutamak(soket) == INVALID_SOCKET) return SoketHatasi("soket açılamadı", WSAGetLastError());
  if (connect(tutamak(soket), a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
    return SoketHatasi("rota yok", WSAGetLastError());
  }
  sockaddr_storage yerel{};
  int n = sizeof yerel;
  if (getsockname(tutamak(soket), reinterpret_cast<sockaddr*>(&yerel), &n) != 0) {
    return SoketHatasi("yerel adres okunamadı", WSAGetLastError());
  }
  return cozucu::ipMetni(reinterpret_cast<const sockaddr*>(&yerel));
}

}  // namespace yorvel::platform
