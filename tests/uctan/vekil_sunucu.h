// A small HTTP CONNECT proxy on 127.0.0.1 for the tests: it demands Basic credentials, records
// every tunnel request, and relays the bytes of an accepted tunnel both ways.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace yorvel::uctan {

class VekilSunucu {
 public:
  struct Istek {
    std::string hedef;  // the CONNECT target, host:port
    std::string yetki;  // the Proxy-Authorization header, as sent
    bool kabul = false;
  };

  VekilSunucu(std::string kullanici, std::string parola);
  ~VekilSunucu();
  VekilSunucu(const VekilSunucu&) = delete;
  VekilSunucu& operator=(const VekilSunucu&) = delete;

  unsigned short Port() const { return port_; }
  std::vector<Istek> Istekler() const;

 private:
  void dinle();
  void hizmet(int istemci);
  std::string beklenenYetki_;
  int dinleyici_ = -1;
  int durdur_[2] = {-1, -1};
  unsigned short port_ = 0;
  mutable std::mutex kilit_;
  std::vector<Istek> istekler_;
  std::vector<std::thread> tuneller_;
  std::thread dinleyen_;
};

}  // namespace yorvel::uctan
