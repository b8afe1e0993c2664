/*
 * Hashes and checks operators' passwords with libargon2's Argon2id in its encoded string form, and
 * makes one-time passwords from the random source in rastgele.h. ParolaOzetle draws a fresh salt
 * for each hash. ParolaDogrula reads the cost back out of the stored string with parametre and
 * refuses out-of-range values before argon2id_verify does the work. Both hold the same password
 * length limit, with different outcomes: hashing returns an error, while verifying returns plain
 * false.
 */
#include "relay/hesap/parola.h"

#include <argon2.h>

#include <charconv>
#include <vector>

#include "relay/hesap/rastgele.h"

namespace yorvel::relay::hesap {

namespace {

constexpr std::size_t kTuzUzunlugu = 16;
constexpr std::size_t kOzetUzunlugu = 32;

// The number after `ad=` in the parameter part of an encoded hash; 0 when missing or malformed.
std::uint32_t parametre(std::string_view kodlu, std::string_view ad) {
  auto yer = kodlu.find(ad);
  if (yer == std::string_view::npos) return 0;
  const char* bas = kodlu.data() + yer + ad.size();
  std::uint32_t deger = 0;
  auto [son, hata] = std::from_chars(bas, kodlu.data() + kodlu.size(), deger);
  if (hata != std::errc() || son == bas) return 0;
  return deger;
}

}  // namespace

Beklenen<std::string> ParolaOzetle(std::string_view parola, const ParolaMaliyeti& maliyet) {
  if (parola.empty()) return Hata::Yeni("parola boş");
  if (parola.size() > kEnUzunParola) return Hata::Yeni("parola çok uzun");
  auto tuz = RastgeleBaytlar(kTuzUzunlugu);
  if (!tuz) return tuz.hata();
  // The length covers the whole encoded string, including its terminating NUL, so the buffer fits
  // the output of argon2id_hash_encoded.
  const std::size_t uzunluk = argon2_encodedlen(maliyet.gecis, maliyet.bellekKiB, maliyet.serit,
                                                kTuzUzunlugu, kOzetUzunlugu, Argon2_id);
  std::vector<char> kodlu(uzunluk);
  int sonuc = argon2id_hash_encoded(maliyet.gecis, maliyet.bellekKiB, maliyet.serit, parola.data(),
                                    parola.size(), tuz->data(), tuz->size(), kOzetUzunlugu,
                                    kodlu.data(), kodlu.size());
  if (sonuc != ARGON2_OK) {
    return Hata::Yeni(std::string("parola özetlenemedi: ") + argon2_error_message(sonuc));
  }
  // Reads up to the NUL the library wrote, dropping any unused tail of the buffer.
  return std::string(kodlu.data());
}

Beklenen<bool> ParolaDogrula(std::string_view parola, std::string_view kodlu) {
  if (kodlu.substr(0, 10) != "$argon2id$") return Hata::Yeni("parola özeti argon2id değil");
  // An embedded NUL would cut the string short once it is passed as c_str below.
  if (kodlu.find('\0') != std::string_view::npos) return Hata::Yeni("parola özeti bozuk");
  const auto m = parametre(kodlu, "$m="), t = parametre(kodlu, ",t="), p = parametre(kodlu, ",p=");
  // m is in KiB, so 1024 * 1024 is the 1 GiB limit. These checks run before the password's length
  // check, so a bad stored hash is reported even for an empty password.
  if (m == 0 || t == 0 || p == 0 || m > 1024 * 1024 || t > 16 || p > 16) {
    return Hata::Yeni("parola özetinin parametreleri geçersiz");
  }
  // Overlong passwords cannot match a hash this relay made; refusing them keeps the work bounded.
  if (parola.empty() || parola.size() > kEnUzunParola) return false;
  const std::string kodluMetin(kodlu);
  // argon2_verify recomputes the hash and compares it in constant time.
  int sonuc = argon2id_verify(kodluMetin.c_str(), parola.data(), parola.size());
  if (sonuc == ARGON2_OK) return true;
  if (sonuc == ARGON2_VERIFY_MISMATCH) return false;
  return Hata::Yeni(std::string("parola özeti bozuk: ") + argon2_error_message(sonuc));
}

Beklenen<std::string> TekSeferlikParola() {
  return RastgeleMetin(20, "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
}

}  // namespace yorvel::relay::hesap
