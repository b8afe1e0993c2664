/*
 * Turns on keepalive for a Winsock socket. It first tries the per-option socket settings, which
 * take seconds. If any of them is refused, it falls back to the SIO_KEEPALIVE_VALS control, which
 * takes milliseconds and sets no probe count.
 */
#include <winsock2.h>
#include <mstcpip.h>
#include <ws2tcpip.h>

#include <string>

#include "baglanti/canli_tutma.h"

namespace yorvel::baglanti {
namespace {

// Socket options of Windows 10 1709 and later (ws2ipdef.h of newer SDKs), in seconds.
constexpr int kTcpKeepIdle = 3;
constexpr int kTcpKeepCnt = 16;
constexpr int kTcpKeepIntvl = 17;

// Reports only success or failure; wsaHatasi reads WSAGetLastError right after the failed call,
// before another Winsock call can replace the code.
bool ayarla(SOCKET s, int duzey, int ad, DWORD deger) {
  return setsockopt(s, duzey, ad, reinterpret_cast<const char*>(&deger), sizeof deger) == 0;
}

Hata wsaHatasi(const char* ne) {
  return Hata::Yeni(std::string("baglanti: ") + ne + " ayarlanamadı: Winsock hata kodu " +
                    std::to_string(WSAGetLastError()));
}

}  // namespace

Hata CanliTutmaAc(std::uintptr_t soket, const CanliTutma& ayar) {
  const SOCKET s = static_cast<SOCKET>(soket);
  if (!ayarla(s, SOL_SOCKET, SO_KEEPALIVE, TRUE)) return wsaHatasi("SO_KEEPALIVE");
  // The && stops at the first refusal; options already set stay set, and the fallback then writes
  // the idle time and interval again.
  if (ayarla(s, IPPROTO_TCP, kTcpKeepIdle, static_cast<DWORD>(ayar.bosta.count())) &&
      ayarla(s, IPPROTO_TCP, kTcpKeepIntvl, static_cast<DWORD>(ayar.aralik.count())) &&
      ayarla(s, IPPROTO_TCP, kTcpKeepCnt, static_cast<DWORD>(ayar.deneme))) {
    return {};
  }
  // Older systems: idle time and interval in milliseconds; the number of probes stays the system's.
  tcp_keepalive degerler{};
  degerler.onoff = 1;
  // With the defaults, 60 s and 10 s become 60000 and 10000 ms; ayar.deneme is not used on this
  // path.
  degerler.keepalivetime = static_cast<ULONG>(std::chrono::milliseconds(ayar.bosta).count());
  degerler.keepaliveinterval = static_cast<ULONG>(std::chrono::milliseconds(ayar.aralik).count());
  DWORD donen = 0;
  if (WSAIoctl(s, SIO_KEEPALIVE_VALS, &degerler, sizeof degerler, nullptr, 0, &donen, nullptr, nullptr) != 0) {
    return wsaHatasi("SIO_KEEPALIVE_VALS");
  }
  return {};
}

}  // namespace yorvel::baglanti
