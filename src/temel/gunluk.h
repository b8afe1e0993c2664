// The process logger: one logfmt line per record on standard error (or any sink), in the order
// time, level, msg, then the attributes as given. A value is quoted, with backslash escapes, when it
// is empty or holds a blank, '=', '"' or a control character.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "temel/hata.h"
#include "temel/saat.h"

namespace yorvel {

enum class Duzey { Ayikla = -4, Bilgi = 0, Uyari = 4, Hata = 8 };

// One attribute, its value already in text form.
struct GunlukAlan {
  std::string anahtar;
  std::string deger;
};

GunlukAlan Alan(std::string_view anahtar, std::string_view deger);
GunlukAlan Alan(std::string_view anahtar, const char* deger);
GunlukAlan Alan(std::string_view anahtar, const std::string& deger);
GunlukAlan Alan(std::string_view anahtar, bool deger);
GunlukAlan Alan(std::string_view anahtar, std::int64_t deger);
GunlukAlan Alan(std::string_view anahtar, int deger);
GunlukAlan Alan(std::string_view anahtar, double deger);
GunlukAlan Alan(std::string_view anahtar, std::chrono::nanoseconds deger);  // "1s", "2.41s", "150ms"
GunlukAlan Alan(std::string_view anahtar, const std::vector<std::string>& deger);  // "[a b c]"
// The error under "hata" (an absent error gives "<nil>").
GunlukAlan HataAlani(const Hata& hata);

// A duration in the short form used in logs: "0s", "150ms", "1s", "2.41s", "1m30s".
std::string SureMetni(std::chrono::nanoseconds sure);

class Gunlukcu {
 public:
  using Yazici = std::function<void(std::string_view satir)>;

  // Each record carries `saat`'s wall-clock time (the real clock when null).
  explicit Gunlukcu(Yazici yazici, Duzey enAz = Duzey::Bilgi, SaatPtr saat = nullptr);
  // The process logger: standard error, minimum level info.
  static std::shared_ptr<Gunlukcu> StandartHataya();

  void Yaz(Duzey duzey, std::string_view mesaj, std::initializer_list<GunlukAlan> alanlar = {}) const;
  void Ayikla(std::string_view m, std::initializer_list<GunlukAlan> a = {}) const { Yaz(Duzey::Ayikla, m, a); }
  void Bilgi(std::string_view m, std::initializer_list<GunlukAlan> a = {}) const { Yaz(Duzey::Bilgi, m, a); }
  void Uyari(std::string_view m, std::initializer_list<GunlukAlan> a = {}) const { Yaz(Duzey::Uyari, m, a); }
  void Hatali(std::string_view m, std::initializer_list<GunlukAlan> a = {}) const { Yaz(Duzey::Hata, m, a); }

  // The line that Yaz would write (without its line end); for tests and other sinks.
  std::string Satir(std::chrono::system_clock::time_point an, Duzey duzey, std::string_view mesaj,
                    std::initializer_list<GunlukAlan> alanlar) const;

 private:
  Yazici yazici_;
  Duzey enAz_;
  SaatPtr saat_;
};

using GunlukcuPtr = std::shared_ptr<const Gunlukcu>;

}  // namespace yorvel
