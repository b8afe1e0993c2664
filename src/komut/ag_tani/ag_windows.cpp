// Name resolution and the TCP connection attempt of the network diagnostics on Windows: getaddrinfo
// on a worker (it cannot be cancelled), and a non-blocking connect waited for beside an event that
// the context's end sets.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "komut/ag_tani/ag.h"
#include "komut/arka_is.h"

namespace yorvel::komut {
namespace {

// Winsock and getaddrinfo report numeric codes here, so the message carries the number.
Hata wsaHatasi(std::string_view ne, int kod) {
  return Hata::Yeni("komut: " + std::string(ne) + ": Winsock hata kodu " + std::to_string(kod));
}

// Winsock is started once for the process and left running.
Hata winsockHazir() {
  // The static is initialised on the first call only, so a failed start is reported again on every
  // later call and never retried.
  static const int sonuc = [] {
    WSADATA veri;
    return WSAStartup(MAKEWORD(2, 2), &veri);
  }();
  return sonuc == 0 ? Hata() : wsaHatasi("Winsock başlatılamadı", sonuc);
}

struct AdresListesi {
  addrinfo* bas = nullptr;
  ~AdresListesi() {
    if (bas != nullptr) freeaddrinfo(bas);
  }
};

// Closes the socket on every return path; INVALID_SOCKET means there is nothing to close.
struct Soket {
  SOCKET s = INVALID_SOCKET;
  ~Soket() {
    if (s != INVALID_SOCKET) closesocket(s);
  }
};

// Closes the event handle when destroyed; null means there is nothing to close.
struct Olay {
  HANDLE h = nullptr;
  ~Olay() {
    if (h != nullptr) CloseHandle(h);
  }
};

// Starts Winsock first. Entries of other address families, and any that inet_ntop cannot format,
// are skipped, so a look-up that succeeds may still give an empty list.
Beklenen<std::vector<std::string>> sistemdeCoz(const std::string& host) {
  if (Hata h = winsockHazir()) return h;
  addrinfo ipucu{};
  ipucu.ai_family = AF_UNSPEC;
  ipucu.ai_socktype = SOCK_STREAM;
  AdresListesi liste;
  const int r = getaddrinfo(host.c_str(), nullptr, &ipucu, &liste.bas);
  if (r != 0) return wsaHatasi("ad çözülemedi", r);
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

class WindowsAgServisi final : public AgServisi {
 public:
  Beklenen<std::vector<std::string>> Coz(const BaglamPtr& baglam, const std::string& host) override {
    return arkadaBekle<std::vector<std::string>>(baglam, "ad çözümü",
                                                 [host] { return sistemdeCoz(host); });
  }

  Hata Baglan(const BaglamPtr& baglam, const std::string& adres, std::uint16_t port,
              std::chrono::milliseconds sure) override {
    // The deadline is taken before Winsock start-up and address parsing, so the time they take
    // counts against `sure`.
    const auto sonTarih = std::chrono::steady_clock::now() + sure;
    if (Hata h = winsockHazir()) return h;
    addrinfo ipucu{};
    ipucu.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    ipucu.ai_socktype = SOCK_STREAM;
    AdresListesi liste;
    const int r = getaddrinfo(adres.c_str(), std::to_string(port).c_str(), &ipucu, &liste.bas);
    if (r != 0) return wsaHatasi("adres geçersiz", r);

    Soket soket{socket(liste.bas->ai_family, SOCK_STREAM, IPPROTO_TCP)};
    if (soket.s == INVALID_SOCKET) return wsaHatasi("soket açılamadı", WSAGetLastError());
    Olay baglandi{WSACreateEvent()};
    if (baglandi.h == WSA_INVALID_EVENT) {
      // Cleared so that the destructor does not pass the invalid value to CloseHandle.
      baglandi.h = nullptr;
      return wsaHatasi("olay açılamadı", WSAGetLastError());
    }
    // Also makes the socket non-blocking.
    if (WSAEventSelect(soket.s, baglandi.h, FD_CONNECT) != 0) {
      return wsaHatasi("olay bağlanamadı", WSAGetLastError());
    }
    // The cancel event stays open as long as the context's call may still set it.
    auto iptal = std::make_shared<Olay>();
    // Manual-reset, so once the context's end sets it, it stays set and every later wait returns
    // at once.
    iptal->h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (iptal->h == nullptr) return wsaHatasi("olay açılamadı", static_cast<int>(GetLastError()));
    auto abonelik = baglam->BitinceCagir([iptal] { SetEvent(iptal->h); });

    // Only the first numeric result is used, and a connection that succeeds at once needs no wait.
    if (connect(soket.s, liste.bas->ai_addr, static_cast<int>(liste.bas->ai_addrlen)) == 0) return {};
    const int baglanHatasi = WSAGetLastError();
    // WSAEWOULDBLOCK is what a non-blocking connect reports while the connection is still in
    // progress.
    if (baglanHatasi != WSAEWOULDBLOCK) return wsaHatasi("bağlanılamadı", baglanHatasi);
    for (;;) {
      if (baglam->Bitti()) return Hata::Sar("komut: bağlantı yarıda kaldı: ", baglam->Neden());
      const auto kalan = std::chrono::ceil<std::chrono::milliseconds>(sonTarih -
                                                                     std::chrono::steady_clock::now());
      // Rounded up, so a fraction of a millisecond left still becomes a wait instead of an early
      // time-out.
      if (kalan.count() <= 0) return Hata::Yeni("komut: bağlantı zaman aşımına uğradı");
      HANDLE olaylar[2] = {baglandi.h, iptal->h};
      // The wait is capped at one hour. A wait that ends on the cancel event or by time-out goes
      // round to the checks at the top of the loop.
      const DWORD bekle = WaitForMultipleObjects(
          2, olaylar, FALSE, static_cast<DWORD>(std::min<std::int64_t>(kalan.count(), 3600000)));
      if (bekle == WAIT_TIMEOUT || bekle == WAIT_OBJECT_0 + 1) continue;
      // Any other result here is a failed wait, such as WAIT_FAILED.
      if (bekle != WAIT_OBJECT_0) return wsaHatasi("bağlantı beklenemedi", static_cast<int>(GetLastError()));
      WSANETWORKEVENTS olay{};
      // This call also resets the connect event, so a signal with no FD_CONNECT recorded is simply
      // waited past.
      if (WSAEnumNetworkEvents(soket.s, baglandi.h, &olay) != 0) {
        return wsaHatasi("bağlantı durumu okunamadı", WSAGetLastError());
      }
      if ((olay.lNetworkEvents & FD_CONNECT) == 0) continue;
      // The connect's own outcome; 0 means the connection was made.
      const int hata = olay.iErrorCode[FD_CONNECT_BIT];
      if (hata != 0) return wsaHatasi("bağlanılamadı", hata);
      return {};
    }
  }
};

}  // namespace

std::shared_ptr<AgServisi> YerelAgServisi() { return std::make_shared<WindowsAgServisi>(); }

}  // namespace yorvel::komut
