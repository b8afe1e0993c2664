// A fake network, TLS connection and browser readings for "web_erisim_tani": it holds the answers
// a test wants and records what the command asked of it.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "komut/web_erisim_tani/web.h"

namespace yorvel::komut::test {

struct SahteWebKaydi {
  std::vector<std::string> sorulanlar;  // hosts looked up
  std::string adres;                    // the address dialled
  std::uint16_t port = 0;
  std::string sunucuAdi;                // the server name of the handshake
  std::string yazilan;                  // what was written on the TLS connection
};

struct SahteTls final : TlsBaglantisi {
  Hata elSikis;
  SertifikaDurumu sertifika;
  std::string yanit;            // the server's bytes, handed out in small pieces
  bool sonraKapat = true;       // after the answer: end of stream, else a time-out
  std::shared_ptr<SahteWebKaydi> kayit;
  std::size_t verilen = 0;

  Hata ElSikis(const BaglamPtr&, const std::string& ad, platform::SonTarih) override {
    kayit->sunucuAdi = ad;
    return elSikis;
  }
  SertifikaDurumu Sertifika(const std::string&, DuvarSaati::time_point) override { return sertifika; }
  Hata Yaz(const BaglamPtr&, std::string_view veri, platform::SonTarih) override {
    kayit->yazilan.append(veri);
    return {};
  }
  Beklenen<std::size_t> Oku(const BaglamPtr&, std::span<std::uint8_t> tampon, platform::SonTarih) override {
    if (verilen == yanit.size()) {
      if (sonraKapat) return std::size_t{0};
      return Hata::Yeni("soket: zaman aşımı");
    }
    const std::size_t n = std::min({tampon.size(), yanit.size() - verilen, std::size_t{7}});
    std::copy_n(yanit.data() + verilen, n, tampon.data());
    verilen += n;
    return n;
  }
};

struct SahteWeb final : WebServisi {
  Beklenen<std::vector<std::string>> cozum = std::vector<std::string>{"93.184.216.34"};
  Hata baglanti;
  Hata elSikis;
  SertifikaDurumu sertifika;
  std::string yanit;
  bool sonraKapat = true;
  std::string yerelIp = "192.168.1.20";
  TarayiciKimligi tarayici;
  std::map<std::string, std::string> kayitDegerleri;  // "HKLM|key|value" or "HKCU|key|value"
  DuvarSaati::time_point simdi{};
  std::shared_ptr<SahteWebKaydi> kayit = std::make_shared<SahteWebKaydi>();

  Beklenen<std::vector<std::string>> Coz(const BaglamPtr&, const std::string& host) override {
    kayit->sorulanlar.push_back(host);
    return cozum;
  }
  Beklenen<std::unique_ptr<TlsBaglantisi>> Baglan(const BaglamPtr&, const std::string& adres, std::uint16_t port,
                                                  std::chrono::milliseconds) override {
    kayit->adres = adres;
    kayit->port = port;
    if (baglanti) return baglanti;
    auto tls = std::make_unique<SahteTls>();
    tls->elSikis = elSikis;
    tls->sertifika = sertifika;
    tls->yanit = yanit;
    tls->sonraKapat = sonraKapat;
    tls->kayit = kayit;
    return std::unique_ptr<TlsBaglantisi>(std::move(tls));
  }
  std::string YerelIP() override { return yerelIp; }
  TarayiciKimligi Tarayici() override { return tarayici; }
  std::string KayitMetni(bool yerelMakine, std::string_view anahtar, std::string_view ad) override {
    const auto it = kayitDegerleri.find(std::string(yerelMakine ? "HKLM|" : "HKCU|") + std::string(anahtar) + "|" +
                                        std::string(ad));
    return it == kayitDegerleri.end() ? std::string() : it->second;
  }
  DuvarSaati::time_point Simdi() override { return simdi; }
};

}  // namespace yorvel::komut::test
