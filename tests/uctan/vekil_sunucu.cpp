/*
 * A loopback HTTP CONNECT proxy that requires Basic authentication. A listener thread accepts
 * connections and starts one thread per connection. That thread reads the request head, records it
 * in istekler_ under kilit_, answers 407, 502 or 200, and after a 200 copies bytes both ways.
 * Closing the write end of durdur_ wakes every poll, so the destructor can join all threads.
 */
#include "uctan/vekil_sunucu.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "protokol/base64.h"

namespace yorvel::uctan {
namespace {

std::string basicYetki(const std::string& kullanici, const std::string& parola) {
  // A request is accepted only when its header value equals this text exactly: "Basic " followed
  // by the Base64 of "user:password".
  const std::string k = kullanici + ":" + parola;
  return "Basic " + protokol::Base64Kodla(BaytGorunum(reinterpret_cast<const std::uint8_t*>(k.data()), k.size()));
}

bool hepsiniYaz(int fd, const char* veri, size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE. Partial sends
    // resume from where they stopped.
    ssize_t y = ::send(fd, veri, n, MSG_NOSIGNAL);
    if (y <= 0) return false;
    veri += y;
    n -= static_cast<size_t>(y);
  }
  return true;
}

std::string basligaGore(const std::string& baslik, const std::string& ad) {
  size_t bas = 0;
  // The search starts at the first CRLF, which skips the request line. The final blank line has no
  // colon and is passed over.
  while ((bas = baslik.find("\r\n", bas)) != std::string::npos) {
    bas += 2;
    size_t son = baslik.find("\r\n", bas);
    std::string satir = baslik.substr(bas, son - bas);
    size_t ik = satir.find(':');
    if (ik == std::string::npos) continue;
    std::string a = satir.substr(0, ik);
    // Names are compared in lower case, so ad must be lower case. "Proxy-Authorization: Basic x"
    // yields "Basic x", and a missing header yields "".
    for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (a != ad) continue;
    std::string v = satir.substr(ik + 1);
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    return v;
  }
  return "";
}

}  // namespace

VekilSunucu::VekilSunucu(std::string kullanici, std::string parola)
    : beklenenYetki_(basicYetki(kullanici, parola)) {
  dinleyici_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t uzunluk = sizeof a;
  if (dinleyici_ < 0 || ::bind(dinleyici_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(dinleyici_, 16) != 0 || ::getsockname(dinleyici_, reinterpret_cast<sockaddr*>(&a), &uzunluk) != 0 ||
      ::pipe2(durdur_, O_CLOEXEC) != 0) {
    throw std::runtime_error("vekil: dinlenemedi");
  }
  // The zeroed address had port 0, so the kernel chose a free port, read back by getsockname.
  port_ = ntohs(a.sin_port);
  dinleyen_ = std::thread([this] { dinle(); });
}

VekilSunucu::~VekilSunucu() {
  ::close(durdur_[1]);  // every waiting thread sees the end of the pipe
  dinleyen_.join();
  for (auto& t : tuneller_) t.join();
  ::close(durdur_[0]);
  ::close(dinleyici_);
}

std::vector<VekilSunucu::Istek> VekilSunucu::Istekler() const {
  std::lock_guard k(kilit_);
  return istekler_;
}

void VekilSunucu::dinle() {
  for (;;) {
    pollfd p[2] = {{dinleyici_, POLLIN, 0}, {durdur_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents != 0) return;
    int istemci = ::accept4(dinleyici_, nullptr, nullptr, SOCK_CLOEXEC);
    if (istemci < 0) continue;
    std::lock_guard k(kilit_);
    // Each connection gets its own thread in tuneller_. The destructor joins these only after the
    // listener thread has stopped adding to the list.
    tuneller_.emplace_back([this, istemci] { hizmet(istemci); });
  }
}

void VekilSunucu::hizmet(int istemci) {
  std::string baslik;
  char c;
  // Reads one byte at a time so nothing past the blank line is consumed; bytes after the head stay
  // in the socket for the tunnel. The head is capped at 16384 bytes, and each byte must arrive
  // within 10 s.
  while (baslik.size() < 16384 && (baslik.size() < 4 || baslik.compare(baslik.size() - 4, 4, "\r\n\r\n") != 0)) {
    pollfd p[2] = {{istemci, POLLIN, 0}, {durdur_[0], POLLIN, 0}};
    if (::poll(p, 2, 10000) <= 0 || p[1].revents != 0 || ::recv(istemci, &c, 1, 0) != 1) {
      ::close(istemci);
      return;
    }
    baslik.push_back(c);
  }
  Istek istek;
  const std::string ilk = baslik.substr(0, baslik.find("\r\n"));
  if (ilk.rfind("CONNECT ", 0) == 0) istek.hedef = ilk.substr(8, ilk.find(' ', 8) - 8);
  istek.yetki = basligaGore(baslik, "proxy-authorization");
  istek.kabul = !istek.hedef.empty() && istek.yetki == beklenenYetki_;
  {
    std::lock_guard k(kilit_);
    // Rejected requests are recorded as well.
    istekler_.push_back(istek);
  }
  int hedef = -1;
  if (istek.kabul) {
    // Only loopback targets: host 127.0.0.1 or localhost (taken as 127.0.0.1).
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<unsigned short>(std::stoi(istek.hedef.substr(istek.hedef.rfind(':') + 1))));
    hedef = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool yerel = istek.hedef.rfind("127.0.0.1:", 0) == 0 || istek.hedef.rfind("localhost:", 0) == 0;
    if (!yerel || ::connect(hedef, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(hedef);
      hedef = -1;
    }
  }
  const std::string cevap = !istek.kabul ? "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                           "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n"
                            : hedef < 0 ? "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n"
                                        : "HTTP/1.1 200 Connection established\r\n\r\n";
  if (!hepsiniYaz(istemci, cevap.data(), cevap.size()) || hedef < 0) {
    ::close(istemci);
    if (hedef >= 0) ::close(hedef);
    return;
  }
  for (;;) {
    pollfd p[3] = {{istemci, POLLIN, 0}, {hedef, POLLIN, 0}, {durdur_[0], POLLIN, 0}};
    if (::poll(p, 3, -1) < 0) continue;
    if (p[2].revents != 0) break;
    char tampon[65536];
    bool devam = true;
    for (int i = 0; i < 2 && devam; ++i) {
      if (p[i].revents == 0) continue;
      ssize_t n = ::recv(p[i].fd, tampon, sizeof tampon, 0);
      // Data from either side is written to the other. End of file, a read error or a failed write
      // ends the tunnel and closes both sockets.
      devam = n > 0 && hepsiniYaz(p[1 - i].fd, tampon, static_cast<size_t>(n));
    }
    if (!devam) break;
  }
  ::close(istemci);
  ::close(hedef);
}

}  // namespace yorvel::uctan
