/*
 * Reads registry keys and values through the wide-character API, converting UTF-8 paths and names
 * with Genis and returned names with Dar. KayitAc opens a key with KEY_READ plus the view's flag,
 * and KayitDegerOku asks for a value's size and then reads it into a KayitDegeri. That type's
 * accessors reinterpret the raw bytes according to the value's type. Both enumerations share one
 * loop that fills a fixed name buffer index by index, and every call maps a missing key or value
 * to an empty optional.
 */
#include "platform/kayit_defteri_windows.h"

#include <cstring>

#include "platform/metin_windows.h"

namespace yorvel::platform {
namespace {

bool yok(LSTATUS r) { return r == ERROR_FILE_NOT_FOUND || r == ERROR_PATH_NOT_FOUND; }

// Reinterprets the bytes as UTF-16 units, dropping an odd trailing byte; for example, 7 bytes give
// 3 characters.
std::wstring genisMetin(const std::vector<std::uint8_t>& veri) {
  std::wstring w(veri.size() / sizeof(wchar_t), L'\0');
  if (!w.empty()) std::memcpy(w.data(), veri.data(), w.size() * sizeof(wchar_t));
  return w;
}

// Longest name of a key or value (the registry's own limit is 16,383 characters).
constexpr DWORD kAdSiniri = 16384;

// The names that `say` gives for the indexes 0, 1, … until the registry has no more.
template <class Sayici>
Beklenen<std::vector<std::string>> adlariSay(HKEY anahtar, const char* hataMetni, Sayici say) {
  std::vector<std::string> adlar;
  // One buffer of the registry's maximum name length serves every index, so no name has to be read
  // again for want of room.
  std::wstring ad(kAdSiniri, L'\0');
  for (DWORD i = 0;; ++i) {
    // boy is reset on each turn because the call overwrites it with the name's length in
    // characters, not counting the NUL.
    DWORD boy = kAdSiniri;
    const LSTATUS r = say(anahtar, i, ad.data(), &boy);
    if (r == ERROR_NO_MORE_ITEMS) return adlar;
    if (r != ERROR_SUCCESS) return SistemHatasi(hataMetni, static_cast<DWORD>(r));
    // Only the first boy characters are converted; the rest of the buffer may still hold parts of
    // longer earlier names.
    adlar.push_back(Dar(std::wstring_view(ad.data(), boy)));
  }
}

}  // namespace

REGSAM KayitGorunumBayragi(KayitGorunum gorunum) {
  switch (gorunum) {
    case KayitGorunum::Bit64: return KEY_WOW64_64KEY;
    case KayitGorunum::Bit32: return KEY_WOW64_32KEY;
    case KayitGorunum::Varsayilan: break;
  }
  // Varsayilan adds no flag, so the process's own registry view applies.
  return 0;
}

std::optional<std::string> KayitDegeri::Metin() const {
  if (tur != REG_SZ && tur != REG_EXPAND_SZ) return std::nullopt;
  std::wstring w = genisMetin(veri);
  // String data may end in one or more NULs or hold text after one; cutting at the first NUL drops
  // both.
  const auto nul = w.find(L'\0');
  if (nul != std::wstring::npos) w.resize(nul);
  return Dar(w);
}

std::optional<std::uint32_t> KayitDegeri::Dword() const {
  if (tur != REG_DWORD || veri.size() != 4) return std::nullopt;
  std::uint32_t d;
  std::memcpy(&d, veri.data(), 4);
  return d;
}

std::optional<std::uint64_t> KayitDegeri::Qword() const {
  if (tur != REG_QWORD || veri.size() != 8) return std::nullopt;
  std::uint64_t d;
  std::memcpy(&d, veri.data(), 8);
  return d;
}

std::optional<std::vector<std::string>> KayitDegeri::CokluMetin() const {
  if (tur != REG_MULTI_SZ) return std::nullopt;
  const std::wstring w = genisMetin(veri);
  std::vector<std::string> metinler;
  std::size_t bas = 0;
  while (bas < w.size()) {
    const auto son = w.find(L'\0', bas);
    const std::size_t bitis = son == std::wstring::npos ? w.size() : son;
    // For the characters a, NUL, NUL, b, NUL only "a" is returned, because the empty text at index
    // 2 stops the loop.
    if (bitis == bas) break;  // the empty text that ends the list
    metinler.push_back(Dar(std::wstring_view(w).substr(bas, bitis - bas)));
    bas = bitis + 1;
  }
  return metinler;
}

Beklenen<std::optional<AnahtarTutamak>> KayitAc(HKEY kok, std::string_view yol, KayitGorunum gorunum) {
  AnahtarTutamak a;
  const LSTATUS r = RegOpenKeyExW(kok, Genis(yol).c_str(), 0, KEY_READ | KayitGorunumBayragi(gorunum), a.Adres());
  if (yok(r)) return std::optional<AnahtarTutamak>();
  if (r != ERROR_SUCCESS) return SistemHatasi("platform: kayıt anahtarı açılamadı", static_cast<DWORD>(r));
  return std::optional<AnahtarTutamak>(std::move(a));
}

Beklenen<std::optional<KayitDegeri>> KayitDegerOku(HKEY anahtar, std::string_view ad) {
  const std::wstring wad = Genis(ad);
  KayitDegeri d;
  // The value may grow between the size query and the read; try a few times.
  for (int deneme = 0; deneme < 4; ++deneme) {
    DWORD boy = 0;
    // The first query asks only for the type and the byte count the data needs.
    LSTATUS r = RegQueryValueExW(anahtar, wad.c_str(), nullptr, &d.tur, nullptr, &boy);
    if (yok(r)) return std::optional<KayitDegeri>();
    if (r != ERROR_SUCCESS) return SistemHatasi("platform: kayıt değeri okunamadı", static_cast<DWORD>(r));
    d.veri.resize(boy);
    // A zero size passes no buffer. ERROR_MORE_DATA means the value grew after the size query, so
    // the loop asks for the size again.
    r = RegQueryValueExW(anahtar, wad.c_str(), nullptr, &d.tur, boy ? d.veri.data() : nullptr, &boy);
    if (r == ERROR_MORE_DATA) continue;
    if (yok(r)) return std::optional<KayitDegeri>();
    if (r != ERROR_SUCCESS) return SistemHatasi("platform: kayıt değeri okunamadı", static_cast<DWORD>(r));
    // Shrinks the data to the bytes actually written, which may be fewer than the queried size.
    d.veri.resize(boy);
    return std::optional<KayitDegeri>(std::move(d));
  }
  // Reached only after four turns that each found the value grown.
  return SistemHatasi("platform: kayıt değeri okunamadı", ERROR_MORE_DATA);
}

Beklenen<std::optional<KayitDegeri>> KayitDegerOku(HKEY kok, std::string_view yol, std::string_view ad,
                                                    KayitGorunum gorunum) {
  auto a = KayitAc(kok, yol, gorunum);
  if (!a) return a.hata();
  // A missing key reads as a missing value, not as an error.
  if (!*a) return std::optional<KayitDegeri>();
  return KayitDegerOku((*a)->Al(), ad);
}

Beklenen<std::vector<std::string>> KayitAltAnahtarlar(HKEY anahtar) {
  return adlariSay(anahtar, "platform: alt anahtarlar okunamadı", [](HKEY a, DWORD i, wchar_t* ad, DWORD* boy) {
    return RegEnumKeyExW(a, i, ad, boy, nullptr, nullptr, nullptr, nullptr);
  });
}

Beklenen<std::vector<std::string>> KayitDegerAdlari(HKEY anahtar) {
  return adlariSay(anahtar, "platform: değer adları okunamadı", [](HKEY a, DWORD i, wchar_t* ad, DWORD* boy) {
    return RegEnumValueW(a, i, ad, boy, nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace yorvel::platform
