// A reader of the machine's basic facts that gives the values a test set, and can hold a reading
// until the test lets it go (a command still running).
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "komut/sistem_bilgisi/sistem.h"
#include "ortak/olaylar.h"
#include "temel/sinyal.h"

namespace yorvel::test {

struct SahteSistem final : komut::SistemOkuyucu {
  std::string isletim = "linux";
  Beklenen<std::string> surum = std::string("Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64");
  Beklenen<std::string> host = std::string("masa-12");
  Beklenen<std::string> kullanici = std::string("ayse");
  Beklenen<std::chrono::milliseconds> acik = std::chrono::milliseconds(19'800'000);  // 5.5 h
  Beklenen<komut::DiskAlani> disk = komut::DiskAlani{1000, 543};                     // 45.7 %

  // While `tut` is set, a reading waits (at most kUzunBekleme) until `birak` is given.
  std::atomic<bool> tut{false};
  SinyalPtr birak = Sinyal::Yeni();
  std::atomic<int> girisler{0};  // readings begun

  std::string Isletim() override {
    ++girisler;
    OrtakOlaylar().Bildir();
    if (tut) birak->Bekle(kUzunBekleme);
    return isletim;
  }
  Beklenen<std::string> Surum() override { return surum; }
  Beklenen<std::string> HostAdi() override { return host; }
  Beklenen<std::string> Kullanici() override { return kullanici; }
  Beklenen<std::chrono::milliseconds> AcikKalma() override { return acik; }
  Beklenen<komut::DiskAlani> SistemDiski() override { return disk; }
};

}  // namespace yorvel::test
