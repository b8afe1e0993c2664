// The adapters of "vpn_durumu" on Windows: GetAdaptersAddresses of iphlpapi.dll, resolved on first
// use.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstring>
#include <vector>

#include "komut/vpn_durumu/vpn.h"
#include "platform/islev_windows.h"
#include "platform/metin_windows.h"

namespace yorvel::komut {
namespace {

using GetAdaptersAddressesFn = ULONG(WINAPI*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);

constexpr ULONG kAileHepsi = 0;   // AF_UNSPEC
constexpr ULONG kBayraklar = 14;  // skip anycast, multicast and DNS server addresses
// First buffer size in bytes. After an overflow, each retry uses the size the system asked for
// plus kEkBoyut, for at most kDenemeSayisi tries in all.
constexpr ULONG kIlkBoyut = 16384;
constexpr ULONG kEkBoyut = 8192;
constexpr int kDenemeSayisi = 4;

// The description in lower case, by the invariant rules (no Turkish dotless i from "I").
std::string wtVpnKucukAciklama(const wchar_t* aciklama) {
  // A null or empty description gives an empty string, which wtVpnIcerir never matches.
  if (aciklama == nullptr || *aciklama == L'\0') return {};
  std::wstring metin(aciklama);
  // This first call has no output buffer and only asks for the needed length in wide characters;
  // the second fills a buffer of that length, and its result is used only when it writes exactly
  // that many.
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, metin.c_str(),
                              static_cast<int>(metin.size()), nullptr, 0, nullptr, nullptr, 0);
  if (n > 0) {
    std::wstring kucuk(static_cast<std::size_t>(n), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, metin.c_str(),
                      static_cast<int>(metin.size()), kucuk.data(), n, nullptr, nullptr, 0) == n) {
      return platform::Dar(kucuk);
    }
  }
  // If the locale mapping fails, only ASCII A to Z are lowered and other letters stay as they are.
  for (wchar_t& c : metin) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return platform::Dar(metin);
}

std::vector<VpnAdresi> wtVpnAdresler(const IP_ADAPTER_ADDRESSES& a) {
  std::vector<VpnAdresi> adresler;
  for (const IP_ADAPTER_UNICAST_ADDRESS* u = a.FirstUnicastAddress; u != nullptr; u = u->Next) {
    const SOCKET_ADDRESS& s = u->Address;
    if (s.lpSockaddr == nullptr) continue;
    // The sockaddr is read as raw bytes: sockaddr_in holds the IPv4 address at offset 4 in 16
    // bytes, and sockaddr_in6 holds its address at offset 8 in 28 bytes.
    const auto* ham = reinterpret_cast<const std::uint8_t*>(s.lpSockaddr);
    VpnAdresi adres;
    // Records of another family, or shorter than their structure, are skipped.
    if (s.lpSockaddr->sa_family == AF_INET && s.iSockaddrLength >= 16) {
      std::memcpy(adres.bayt.data(), ham + 4, 4);
    } else if (s.lpSockaddr->sa_family == AF_INET6 && s.iSockaddrLength >= 28) {
      adres.ipv6 = true;
      std::memcpy(adres.bayt.data(), ham + 8, 16);
    } else {
      continue;
    }
    adresler.push_back(adres);
  }
  return adresler;
}

Beklenen<std::vector<wtVpnBagdastirici>> wtVpnBagdastiricilariOku() {
  const auto gaa = platform::SistemIslevi<GetAdaptersAddressesFn>(L"iphlpapi.dll",
                                                                 "GetAdaptersAddresses");
  // If the function cannot be resolved, its error is returned and no query is made.
  if (!gaa) return gaa.hata();
  ULONG boyut = kIlkBoyut;
  for (int deneme = 0; deneme < kDenemeSayisi; ++deneme) {
    // ULONGLONG cells keep the records aligned.
    std::vector<ULONGLONG> tampon((boyut + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG));
    auto* bas = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(tampon.data());
    // On input this is the buffer size; after an overflow, the system writes here the size it
    // needs.
    ULONG gereken = boyut;
    const ULONG sonuc = (*gaa)(kAileHepsi, kBayraklar, nullptr, bas, &gereken);
    if (sonuc == ERROR_SUCCESS) {
      std::vector<wtVpnBagdastirici> liste;
      for (const IP_ADAPTER_ADDRESSES* a = bas; a != nullptr; a = a->Next) {
        wtVpnBagdastirici b;
        b.tip = static_cast<std::uint32_t>(a->IfType);
        // OperStatus 1 is up, so the durum == 1 test in vpnDurumu applies unchanged.
        b.durum = static_cast<std::uint32_t>(a->OperStatus);
        b.ipv4 = wtVpnIpv4Var(wtVpnAdresler(*a));
        b.aciklama = wtVpnKucukAciklama(a->Description);
        liste.push_back(std::move(b));
      }
      return liste;
    }
    // No adapters is not an error: the empty list reaches vpnDurumu, which reports bilinmiyor.
    if (sonuc == ERROR_NO_DATA) return std::vector<wtVpnBagdastirici>{};
    if (sonuc != ERROR_BUFFER_OVERFLOW) return platform::SistemHatasi("komut: GetAdaptersAddresses", sonuc);
    // Example: if the 16384-byte try reports 20000 needed, the next try allocates 28192 bytes,
    // which is 3524 ULONGLONG cells.
    boyut = gereken + kEkBoyut;
  }
  // Four overflows in a row end as a buffer-overflow system error.
  return platform::SistemHatasi("komut: GetAdaptersAddresses", ERROR_BUFFER_OVERFLOW);
}

class WindowsVpnOkuyucu final : public VpnOkuyucu {
 public:
  Beklenen<std::vector<wtVpnBagdastirici>> Bagdastiricilar() override {
    return wtVpnBagdastiricilariOku();
  }
};

}  // namespace

// Holds no state; each Bagdastiricilar call queries the system again.
std::shared_ptr<VpnOkuyucu> YerelVpnOkuyucu() { return std::make_shared<WindowsVpnOkuyucu>(); }

}  // namespace yorvel::komut
