/*
 * Defines how an audit record is hashed and written. The canonical form is a fixed prefix followed
 * by big-endian integers and length-prefixed texts. The chain digest is SHA-256 over the previous
 * digest followed by that form. The file also checks that text is UTF-8 and that required fields
 * are present, and converts times to and from UTC text with microseconds.
 */
#include "relay/denetim/kayit.h"

#include <openssl/sha.h>

#include <charconv>
#include <cstdio>

#include "temel/metin.h"

namespace yorvel::relay::denetim {

namespace {

// Writes the lowest `bayt` bytes of `deger`, most significant first: 258 in 4 bytes is 00 00 01
// 02.
void sayiEkle(std::string& s, std::uint64_t deger, int bayt) {
  for (int i = bayt - 1; i >= 0; --i) s.push_back(static_cast<char>((deger >> (8 * i)) & 0xff));
}

void metinEkle(std::string& s, const std::string& m) {
  // The 4-byte length prefix keeps field boundaries unambiguous, so ("ab","c") and ("a","bc")
  // encode differently.
  sayiEkle(s, m.size(), 4);
  s += m;
}

}  // namespace

std::string KanonikIcerik(const DenetimKaydi& k) {
  std::string s = "yorvel-denetim/1";
  sayiEkle(s, k.sira, 8);
  // The time is encoded as the record's raw tick count since the epoch.
  sayiEkle(s, static_cast<std::uint64_t>(k.zaman.time_since_epoch().count()), 8);
  for (const std::string* m : {&k.operatorAdi, &k.adres, &k.eylem, &k.konu, &k.cihaz}) metinEkle(s, *m);
  // The number of details is written first, then each name and value, length-prefixed.
  sayiEkle(s, k.ayrintilar.size(), 4);
  for (const auto& [ad, deger] : k.ayrintilar) {
    metinEkle(s, ad);
    metinEkle(s, deger);
  }
  return s;
}

Ozet ZincirOzeti(const DenetimKaydi& kayit) {
  // Prefixing the previous digest makes each digest depend on every earlier record, so changing
  // one record breaks the chain from that record on.
  std::string girdi(kayit.onceki.begin(), kayit.onceki.end());
  girdi += KanonikIcerik(kayit);
  Ozet ozet{};
  SHA256(reinterpret_cast<const unsigned char*>(girdi.data()), girdi.size(), ozet.data());
  return ozet;
}

Hata KayitGecerli(const DenetimKaydi& k) {
  for (const std::string* m : {&k.operatorAdi, &k.adres, &k.eylem, &k.konu, &k.cihaz}) {
    if (!Utf8Gecerli(*m)) return Hata::Yeni("denetim kaydı: metin geçerli UTF-8 değil");
  }
  for (const auto& [ad, deger] : k.ayrintilar) {
    if (!Utf8Gecerli(ad) || !Utf8Gecerli(deger)) {
      return Hata::Yeni("denetim kaydı: ayrıntı geçerli UTF-8 değil");
    }
  }
  // Required fields are checked only after every text has been found to be valid UTF-8.
  if (k.operatorAdi.empty()) return Hata::Yeni("denetim kaydı: operatör boş");
  if (k.eylem.empty()) return Hata::Yeni("denetim kaydı: eylem boş");
  return {};
}

std::string ZamanMetni(DenetimAni an) {
  const auto gun = std::chrono::floor<std::chrono::days>(an);
  const std::chrono::year_month_day ymd{gun};
  // The part of the day becomes hours, minutes, seconds and six fractional digits, for example
  // "2026-12-17T09:30:00.250000Z".
  const std::chrono::hh_mm_ss<std::chrono::microseconds> saat{an - gun};
  char tampon[40];
  std::snprintf(tampon, sizeof tampon, "%04d-%02u-%02uT%02d:%02d:%02d.%06lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(saat.hours().count()), static_cast<int>(saat.minutes().count()),
                static_cast<int>(saat.seconds().count()), static_cast<long long>(saat.subseconds().count()));
  return tampon;
}

std::string OzetMetni(const Ozet& ozet) { return Onaltilik(ozet); }

// "2026-12-17", "2026-12-17T09:30:00Z" or with fractions of a second ("...:00.250Z"), as UTC.
Beklenen<DenetimAni> ZamanCoz(const std::string& m) {
  const Hata hata = Hata::Yeni("zaman ISO 8601 UTC olmalı (2026-12-17 ya da 2026-12-17T09:30:00Z): " + m);
  auto sayi = [&](std::size_t bas, std::size_t boy, int& deger) {
    // Accepts only the exact span of ASCII digits, with no sign or spaces, and refuses a span that
    // runs past the end.
    if (bas + boy > m.size()) return false;
    for (std::size_t i = bas; i < bas + boy; ++i) {
      if (m[i] < '0' || m[i] > '9') return false;
    }
    std::from_chars(m.data() + bas, m.data() + bas + boy, deger);
    return true;
  };
  int y = 0, ay = 0, g = 0, sa = 0, dk = 0, sn = 0;
  if (!sayi(0, 4, y) || m.size() < 10 || m[4] != '-' || !sayi(5, 2, ay) || m[7] != '-' || !sayi(8, 2, g)) return hata;
  const std::chrono::year_month_day gun{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(ay)),
                                        std::chrono::day(static_cast<unsigned>(g))};
  // Rejects dates that do not exist in the calendar, for example 2026-02-30.
  if (!gun.ok()) return hata;
  std::chrono::microseconds kesir{0};
  // A date alone means midnight UTC.
  if (m.size() > 10) {
    // Twenty characters is the shortest full form, "YYYY-MM-DDTHH:MM:SSZ". A value of 60 seconds
    // is refused.
    if (m.size() < 20 || m[10] != 'T' || !sayi(11, 2, sa) || m[13] != ':' || !sayi(14, 2, dk) || m[16] != ':' ||
        !sayi(17, 2, sn) || m.back() != 'Z' || sa > 23 || dk > 59 || sn > 59) {
      return hata;
    }
    std::size_t i = 19;
    if (m[i] == '.') {
      // Fraction digits are weighted 100000, 10000 and so on µs, so ".250" gives 250000 µs. Past
      // the sixth digit the weight is 0, so further digits add nothing.
      long long carpan = 100000;
      for (++i; i + 1 < m.size(); ++i) {
        if (m[i] < '0' || m[i] > '9') return hata;
        kesir += std::chrono::microseconds((m[i] - '0') * carpan);
        carpan /= 10;
      }
      // A dot followed directly by Z, with no digits, is refused.
      if (i == 20) return hata;
    }
    // Anything between the seconds or fraction and the final Z makes the time invalid.
    if (i != m.size() - 1) return hata;
  }
  return DenetimAni(std::chrono::sys_days(gun)) + std::chrono::hours(sa) + std::chrono::minutes(dk) +
         std::chrono::seconds(sn) + kesir;
}

}  // namespace yorvel::relay::denetim
