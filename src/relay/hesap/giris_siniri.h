// Limits on login attempts, per account and per source address: after `esik` failures in a row a key is
// locked out, first for `ilkKilit`, doubling with each further failure up to `enUzunKilit`. Each of the two
// tables holds at most `enCokKayit` keys; when full, the key touched least recently is forgotten, so a
// flood of addresses or made-up account names costs bounded memory. Safe to use from several threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "temel/saat.h"

namespace yorvel::relay::hesap {

struct GirisSiniriAyarlari {
  int esik = 5;
  Saat::Sure ilkKilit = std::chrono::seconds(30);
  Saat::Sure enUzunKilit = std::chrono::minutes(30);
  // Failures older than this are forgotten (a lock-out still running is kept).
  Saat::Sure unutma = std::chrono::hours(24);
  std::size_t enCokKayit = 10000;
};

class GirisSiniri {
 public:
  explicit GirisSiniri(SaatPtr saat, GirisSiniriAyarlari ayarlar = {});

  // How long a login for `hesap` from `adres` must still wait; none when it may be tried now.
  std::optional<Saat::Sure> Bekleme(std::string_view hesap, std::string_view adres);
  // A failed login: counts against both the account and the address.
  void Basarisiz(std::string_view hesap, std::string_view adres);
  // A successful login clears the account's failures; the address keeps its own (one address guessing at
  // many accounts is not excused by one right guess).
  void Basarili(std::string_view hesap);

  std::size_t HesapSayisi() const;
  std::size_t AdresSayisi() const;

 private:
  struct Durum {
    int basarisiz = 0;
    Saat::An son{};
    Saat::An kilitBitis{};
    std::list<std::string>::iterator sirada;
  };
  struct Tablo {
    std::unordered_map<std::string, Durum> durumlar;
    std::list<std::string> sira;  // most recently touched first
  };

  std::optional<Saat::Sure> kalan(Tablo& tablo, std::string_view anahtar, Saat::An simdi);
  void say(Tablo& tablo, std::string_view anahtar, Saat::An simdi);

  SaatPtr saat_;
  GirisSiniriAyarlari ayarlar_;
  mutable std::mutex kilit_;
  Tablo hesaplar_;
  Tablo adresler_;
};

}  // namespace yorvel::relay::hesap
