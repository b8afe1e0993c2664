// Fakes of the platform services that hold the readings a test wants, and record what was asked.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "komut/ag_tani/ag.h"
#include "komut/sistem_bilgisi/sistem.h"
#include "komut/yurutucu.h"
#include "ortak/sahte_saat.h"
#include "ortak/sahte_sistem.h"

namespace yorvel::komut::test {

inline Hata Okunamadi() { return Hata::Yeni("okunamadı"); }

using yorvel::test::SahteSistem;

using SahteSaat = yorvel::test::SahteSaat;

struct SahteAg final : AgServisi {
  Beklenen<std::vector<std::string>> cozum = std::vector<std::string>{"93.184.216.34"};
  Hata baglanti;                                  // the connect outcome
  std::chrono::milliseconds baglantiSuresi{120};  // time the attempt takes on the clock
  std::shared_ptr<SahteSaat> saat = std::make_shared<SahteSaat>();  // moved on by each attempt

  std::mutex kilit;
  std::vector<std::string> sorulanlar;  // hosts looked up
  struct Arama {
    std::string adres;
    std::uint16_t port;
    std::chrono::milliseconds sure;
  };
  std::vector<Arama> aramalar;  // connection attempts

  Beklenen<std::vector<std::string>> Coz(const BaglamPtr&, const std::string& host) override {
    std::lock_guard k(kilit);
    sorulanlar.push_back(host);
    return cozum;
  }
  Hata Baglan(const BaglamPtr&, const std::string& adres, std::uint16_t port,
              std::chrono::milliseconds sure) override {
    {
      std::lock_guard k(kilit);
      aramalar.push_back({adres, port, sure});
    }
    saat->Ilerlet(baglantiSuresi);
    return baglanti;
  }
};

inline Servisler SahteServisler(std::shared_ptr<SahteSistem> sistem, std::shared_ptr<SahteAg> ag) {
  Servisler s;
  if (sistem) s.Koy<SistemOkuyucu>(std::move(sistem));
  if (ag) s.Koy<AgServisi>(ag);
  return s;
}

inline protokol::Komut KomutYap(std::string ad, protokol::Harita parametreler = {}) {
  protokol::Komut k;
  k.OturumID = "oturum-1";
  k.KomutID = "komut-7";
  k.Komut = std::move(ad);
  k.Parametreler = std::move(parametreler);
  return k;
}

}  // namespace yorvel::komut::test
