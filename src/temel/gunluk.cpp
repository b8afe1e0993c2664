/*
 * Turns log records into logfmt lines. Yaz filters by level, then Satir builds time, level and msg
 * followed by each attribute in the order given. The line plus a newline goes to the writer
 * function in one call. Values arrive as text through the Alan overloads, and degerEkle quotes and
 * escapes those that need it.
 */
#include "temel/gunluk.h"

#include <charconv>
#include <cstdio>

#include "temel/cikti.h"

namespace yorvel {
namespace {

// An empty value is quoted so a key never stands bare. Bytes at or below space, DEL, '=' and '"'
// would break the key=value split. Bytes from 0x80 up and a lone backslash pass unquoted.
bool tirnakGerekir(std::string_view v) {
  if (v.empty()) return true;
  for (unsigned char c : v) {
    if (c <= 0x20 || c == 0x7f || c == '=' || c == '"') return true;
  }
  return false;
}

void degerEkle(std::string& s, std::string_view v) {
  if (!tirnakGerekir(v)) {
    s.append(v);
    return;
  }
  s.push_back('"');
  for (unsigned char c : v) {
    switch (c) {
      case '"': s.append("\\\""); break;
      case '\\': s.append("\\\\"); break;
      case '\n': s.append("\\n"); break;
      case '\r': s.append("\\r"); break;
      case '\t': s.append("\\t"); break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char b[5];
          std::snprintf(b, sizeof b, "\\x%02x", c);
          s.append(b);
        } else {
          s.push_back(static_cast<char>(c));
        }
    }
  }
  s.push_back('"');
}

const char* duzeyAdi(Duzey d) {
  switch (d) {
    case Duzey::Ayikla: return "DEBUG";
    case Duzey::Bilgi: return "INFO";
    case Duzey::Uyari: return "WARN";
    case Duzey::Hata: return "ERROR";
  }
  return "INFO";
}

std::string zamanMetni(std::chrono::system_clock::time_point an) {
  using namespace std::chrono;
  // floor rounds toward earlier times, so day and time of day stay non-negative; one and a half
  // seconds after the epoch prints as 1970-01-01T00:00:01.500Z.
  auto ms = floor<milliseconds>(an);
  auto gun = floor<days>(ms);
  year_month_day ymd{gun};
  hh_mm_ss<milliseconds> saat{ms - gun};
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(saat.hours().count()), static_cast<int>(saat.minutes().count()),
                static_cast<int>(saat.seconds().count()), static_cast<int>(saat.subseconds().count()));
  return b;
}

// Writes n / 10^basamak with trailing zeros (and a bare point) removed.
std::string ondalik(std::uint64_t n, int basamak) {
  std::uint64_t bolen = 1;
  for (int i = 0; i < basamak; ++i) bolen *= 10;
  std::string s = std::to_string(n / bolen);
  std::uint64_t kalan = n % bolen;
  if (kalan != 0) {
    std::string k = std::to_string(kalan);
    // Pads the remainder to basamak digits before trimming: n=1500, basamak=3 gives remainder 500,
    // then "5", so "1.5"; n=1005 gives "005", so "1.005".
    k.insert(0, static_cast<size_t>(basamak) - k.size(), '0');
    while (!k.empty() && k.back() == '0') k.pop_back();
    s += "." + k;
  }
  return s;
}

}  // namespace

std::string SureMetni(std::chrono::nanoseconds sure) {
  std::int64_t ns = sure.count();
  std::string isaret = ns < 0 ? "-" : "";
  // Negates via -(ns+1)+1 so the most negative count does not overflow the signed type.
  std::uint64_t u = ns < 0 ? static_cast<std::uint64_t>(-(ns + 1)) + 1 : static_cast<std::uint64_t>(ns);
  if (u == 0) return "0s";
  if (u < 1000) return isaret + std::to_string(u) + "ns";
  // Below a second a single unit is used; for example, 150,000,000 ns gives ondalik(…,6) = "150",
  // so "150ms".
  if (u < 1000000) return isaret + ondalik(u, 3) + "µs";
  if (u < 1000000000) return isaret + ondalik(u, 6) + "ms";
  std::uint64_t saniye = u / 1000000000;
  std::uint64_t kesir = u % 1000000000;
  std::string s = isaret;
  if (saniye >= 3600) s += std::to_string(saniye / 3600) + "h";
  if (saniye >= 60) s += std::to_string(saniye / 60 % 60) + "m";
  // Seconds within the minute plus the fraction, read with nine decimals. For 90.5 s this gives
  // "1m" then "30.5s", and for 2,410,000,000 ns it gives "2.41s". Exactly 3600 s gives "1h0m0s".
  s += ondalik((saniye % 60) * 1000000000 + kesir, 9) + "s";
  return s;
}

GunlukAlan Alan(std::string_view k, std::string_view v) { return {std::string(k), std::string(v)}; }
GunlukAlan Alan(std::string_view k, const char* v) { return Alan(k, std::string_view(v ? v : "")); }
GunlukAlan Alan(std::string_view k, const std::string& v) { return Alan(k, std::string_view(v)); }
GunlukAlan Alan(std::string_view k, bool v) { return Alan(k, std::string_view(v ? "true" : "false")); }
GunlukAlan Alan(std::string_view k, std::int64_t v) { return {std::string(k), std::to_string(v)}; }
GunlukAlan Alan(std::string_view k, int v) { return {std::string(k), std::to_string(v)}; }
GunlukAlan Alan(std::string_view k, double v) {
  char b[32];
  // Without a format, to_chars gives the shortest text that reads back to the same double.
  auto r = std::to_chars(b, b + sizeof b, v);
  return {std::string(k), std::string(b, r.ptr)};
}
GunlukAlan Alan(std::string_view k, std::chrono::nanoseconds v) { return {std::string(k), SureMetni(v)}; }
GunlukAlan Alan(std::string_view k, const std::vector<std::string>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    // Elements are joined without escaping; degerEkle later quotes the whole bracketed value,
    // since the separating blank requires it.
    if (i) s.push_back(' ');
    s += v[i];
  }
  s.push_back(']');
  return {std::string(k), s};
}
GunlukAlan HataAlani(const Hata& h) { return {"hata", h ? h.Metin() : std::string("<nil>")}; }

Gunlukcu::Gunlukcu(Yazici yazici, Duzey enAz, SaatPtr saat)
    : yazici_(std::move(yazici)), enAz_(enAz), saat_(saat ? std::move(saat) : GercekSaat()) {}

std::shared_ptr<Gunlukcu> Gunlukcu::StandartHataya() {
  return std::make_shared<Gunlukcu>([](std::string_view satir) { (void)AkisaYaz(Akis::HataAkisi, satir); });
}

std::string Gunlukcu::Satir(std::chrono::system_clock::time_point an, Duzey duzey, std::string_view mesaj,
                            std::initializer_list<GunlukAlan> alanlar) const {
  std::string s = "time=" + zamanMetni(an) + " level=" + duzeyAdi(duzey) + " msg=";
  degerEkle(s, mesaj);
  for (const auto& a : alanlar) {
    s.push_back(' ');
    s += a.anahtar;
    s.push_back('=');
    degerEkle(s, a.deger);
  }
  return s;
}

void Gunlukcu::Yaz(Duzey duzey, std::string_view mesaj, std::initializer_list<GunlukAlan> alanlar) const {
  // Levels compare by their numbers, so with the default minimum Bilgi (0) a debug record (-4) is
  // dropped; a null writer drops everything.
  if (static_cast<int>(duzey) < static_cast<int>(enAz_) || !yazici_) return;
  std::string s = Satir(saat_->DuvarSimdi(), duzey, mesaj, alanlar);
  // The line end is added here only, so Satir's result stays without one.
  s.push_back('\n');
  yazici_(s);
}

}  // namespace yorvel
