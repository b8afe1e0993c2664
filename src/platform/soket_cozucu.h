// The resolver's side of the socket files, written once: getaddrinfo and the socket address
// records are the same on both platforms. Included only by soket_linux.cpp and soket_windows.cpp,
// after their own socket headers (<netdb.h>, <ws2tcpip.h>); each of them defines cozumHatasi for
// getaddrinfo's error codes, and starts its sockets before calling in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/soket.h"

namespace yorvel::platform::cozucu {

using Liste = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

Hata cozumHatasi(std::string_view ne, int kod);

inline Beklenen<Liste> coz(const char* host, const char* servis, int bayrak, int tur, std::string_view ne) {
  addrinfo ipucu{};
  ipucu.ai_flags = bayrak;
  ipucu.ai_family = AF_UNSPEC;
  ipucu.ai_socktype = tur;
  addrinfo* bas = nullptr;
  const int r = getaddrinfo(host, servis, &ipucu, &bas);
  if (r != 0) return cozumHatasi(ne, r);
  return Liste(bas, &freeaddrinfo);
}

// A numeric address and port, never looked up by name.
inline Beklenen<Liste> sayisal(const std::string& adres, std::uint16_t port, int tur) {
  return coz(adres.c_str(), std::to_string(port).c_str(), AI_NUMERICHOST | AI_NUMERICSERV, tur, "adres geçersiz");
}

// The text of a socket address's IP address; "" for another family.
inline std::string ipMetni(const sockaddr* a) {
  if (a->sa_family == AF_INET) return AdresMetni(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr, 4);
  if (a->sa_family == AF_INET6) return AdresMetni(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, 16);
  return {};
}

inline Beklenen<std::vector<std::string>> metinler(const std::string& host) {
  auto liste = coz(host.c_str(), nullptr, 0, SOCK_STREAM, "ad çözülemedi");
  if (!liste) return liste.hata();
  std::vector<std::string> adresler;
  for (const addrinfo* a = liste->get(); a != nullptr; a = a->ai_next) {
    std::string metin = ipMetni(a->ai_addr);
    if (!metin.empty()) adresler.push_back(std::move(metin));
  }
  return adresler;
}

}  // namespace yorvel::platform::cozucu
