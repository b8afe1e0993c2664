/*
 * Implements the protocol's field checks and text helpers: free-text and identifier limits,
 * shortening of quoted values by code points, fixed-vocabulary predicates, command-list
 * validation, access-code formatting and alias normalisation. The text checks scan the ASCII
 * prefix eight bytes at a time with ic::AsciiOnek and hand only the remainder to the UTF-8
 * routines. Alias normalisation decodes each code point and folds it through takmaAdHarfi, which
 * covers Turkish and circumflexed letters and otherwise falls back to the kucukHarf case map. It
 * then keeps only ASCII a-z and 0-9.
 */
#include "protokol/kurallar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "protokol/katalog.h"
#include "protokol/ascii.h"
#include "temel/utf8.h"
#include "temel/metin.h"

namespace yorvel::protokol {
namespace {

// Compares byte for byte against each listed word; the first match ends the search.
bool icinde(std::string_view s, std::initializer_list<std::string_view> liste) {
  return std::find(liste.begin(), liste.end(), s) != liste.end();
}

bool rakam(char c) { return c >= '0' && c <= '9'; }
// Takes a char32_t so that folded code points can be tested directly; only ASCII a-z and 0-9 pass.
bool kucukHarfVeyaRakam(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Unicode simple lower-case mapping for the scripts an alias is likely to be typed in (ASCII,
// Latin-1, Latin Extended-A, Greek, Cyrillic, and the letter-like signs that fold to them). Only
// results in a-z survive normalisation; the rest of the table keeps the mapping honest.
char32_t kucukHarf(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if ((c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    // In Latin Extended-A, capitals sit on even code points in 0x100-0x137 and 0x14A-0x177, and on
    // odd ones in 0x139-0x148 and 0x179-0x17E, each followed by its small letter. For example,
    // 0x11E becomes 0x11F, while 0x138 and 0x149 fall in neither run and stay as they are.
    const bool ciftBuyuk = (c <= 0x137 || (c >= 0x14A && c <= 0x177)) && c % 2 == 0;
    const bool tekBuyuk = ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1;
    return (ciftBuyuk || tekBuyuk) ? c + 1 : c;
  }
  if (c >= 0x370 && c <= 0x3FF) {
    if (c == 0x370 || c == 0x372 || c == 0x376) return c + 1;
    if (c == 0x37F) return 0x3F3;
    if (c == 0x386) return 0x3AC;
    // Greek capitals with tonos move by fixed offsets: 0x388 moves by 37 to 0x3AD, and 0x38E moves
    // by 63 to 0x3CD.
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 32;
    if (c == 0x3CF) return 0x3D7;
    if (c >= 0x3D8 && c <= 0x3EF) return c % 2 == 0 ? c + 1 : c;
    if (c == 0x3F4) return 0x3B8;
    if (c == 0x3F7 || c == 0x3FA) return c + 1;
    if (c == 0x3F9) return 0x3F2;
    // The last three code points fold down by 130, so 0x3FD becomes 0x37B.
    if (c >= 0x3FD) return c - 130;
    return c;
  }
  if (c >= 0x400 && c <= 0x52F) {
    // 0x400-0x40F fold by 80 (0x400 becomes 0x450) and 0x410-0x42F fold by 32. The later ranges
    // pair an even capital with the odd small letter after it, except 0x4C1-0x4CE, where the
    // capital is odd.
    if (c <= 0x40F) return c + 80;
    if (c <= 0x42F) return c + 32;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
      return c % 2 == 0 ? c + 1 : c;
    }
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return c % 2 == 1 ? c + 1 : c;
    return c;
  }
  if (c == 0x2126) return 0x3C9;  // ohm sign
  if (c == 0x212A) return 'k';    // kelvin sign
  if (c == 0x212B) return 0xE5;   // angstrom sign
  return c;
}

// The alias letter table: Turkish letters and the circumflexed vowels to their ASCII base.
char32_t takmaAdHarfi(char32_t c) {
  switch (c) {
    case 0xE7: case 0xC7: return 'c';
    case 0x11F: case 0x11E: return 'g';
    // Dotted and dotless i, in either case, all end as ASCII i.
    case 0x131: case 'I': case 0x130: return 'i';
    case 0xF6: case 0xD6: return 'o';
    case 0x15F: case 0x15E: return 's';
    case 0xFC: case 0xDC: return 'u';
    case 0xE2: return 'a';
    case 0xEE: return 'i';
    case 0xFB: return 'u';
    // Any other letter, such as an accented Latin-1 vowel, is only lower-cased, so normalisation
    // drops it unless the result is already a-z.
    default: return kucukHarf(c);
  }
}

}  // namespace

// Returns the length of the leading ASCII run. Whole 8-byte words are tested with one high-bit
// mask, and the tail is finished byte by byte. For example, with n=10 and the first non-ASCII byte
// at 9, word 0-7 passes, i becomes 8, the tail loop stops at 9, and the result is 9.
std::size_t ic::AsciiOnek(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

// Checks run in a fixed order (UTF-8 validity, then length, then control characters), so only the
// first failure is reported. The limit enCok counts code points, not bytes.
Hata metinSinir(std::string_view alan, std::string_view metin, std::size_t enCok, bool satirSonuIzinli) {
  const std::size_t ascii = ic::AsciiOnek(metin.data(), metin.size());
  if (ascii < metin.size() && !Utf8Gecerli(metin.substr(ascii))) {
    return Hata::Yeni(std::string(alan) + " geçerli UTF-8 değil");
  }
  // An all-ASCII text is one code point per byte, so nothing is decoded or counted.
  const std::size_t uzunluk = ascii == metin.size() ? ascii : ascii + KodNoktasiSayisi(metin.substr(ascii));
  if (uzunluk > enCok) {
    return Hata::Yeni(std::string(alan) + " çok uzun (>" + std::to_string(enCok) + ")");
  }
  for (const char ch : metin) {
    const auto b = static_cast<unsigned char>(ch);
    // This is a per-byte test. Bytes of multi-byte UTF-8 sequences are all 0x80 or above, so only
    // ASCII controls and 0x7F are caught. Tab and carriage return are refused even when line feeds
    // are allowed.
    if ((b < 0x20 && !(b == '\n' && satirSonuIzinli)) || b == 0x7F) {
      return Hata::Yeni(std::string(alan) + " kontrol karakteri içeriyor");
    }
  }
  return {};
}

Hata idSinir(std::string_view alan, std::string_view deger, std::size_t enCok) {
  if (deger.empty()) return Hata::Yeni(std::string(alan) + " boş");
  // The limit is in bytes; the accepted alphabet is ASCII only, so this equals the character
  // count.
  if (deger.size() > enCok) return Hata::Yeni(std::string(alan) + " çok uzun");
  for (const char c : deger) {
    const bool uygun = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || rakam(c) || c == '-' || c == '_';
    if (!uygun) return Hata::Yeni(std::string(alan) + " geçersiz karakter");
  }
  return {};
}

std::string kisalt(std::string_view metin, std::size_t n) {
  std::size_t say = 0, kesim = 0;
  // Counts code points and records the byte offset where code point n starts. For example, with
  // n=3 and "abcdé", kesim becomes 3 and say ends at 5, so the result is "abc…".
  for (std::size_t i = 0; i < metin.size(); ++say) {
    if (say == n) kesim = i;
    i += Utf8Oku(metin, i).genislik;
  }
  // A text of at most n code points, the empty one included, is returned unchanged. With n=0, any
  // non-empty text becomes just "…".
  if (say <= n) return std::string(metin);
  // Shortened like a list of code points: an invalid byte in the kept part becomes U+FFFD.
  std::string sonuc;
  sonuc.reserve(kesim + 3);
  for (std::size_t i = 0; i < kesim;) {
    const Utf8Adim a = Utf8Oku(metin, i);
    if (a.gecersiz) {
      Utf8Ekle(sonuc, kYerineKoyma);
    } else {
      sonuc.append(metin.substr(i, a.genislik));
    }
    i += a.genislik;
  }
  sonuc += "…";
  return sonuc;
}

bool PlatformGecerli(std::string_view s) { return icinde(s, {"windows", "linux", "android"}); }

bool AnahtarOzetiGecerli(std::string_view s) {
  // Empty means no digest and is accepted; otherwise exactly 64 lowercase hex digits are required.
  if (s.empty()) return true;
  return s.size() == 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return rakam(c) || (c >= 'a' && c <= 'f'); });
}

// Six ASCII digits with no separator; the spaced form from KodBicimle does not pass.
bool KodGecerli(std::string_view s) { return s.size() == 6 && std::all_of(s.begin(), s.end(), rakam); }

bool TakmaAdGecerli(std::string_view s) {
  // Empty is accepted. Any other value must already be in the form TakmaAdNormalize produces: 4-20
  // lowercase ASCII letters or digits.
  if (s.empty()) return true;
  return s.size() >= 4 && s.size() <= 20 &&
         std::all_of(s.begin(), s.end(), [](char c) { return kucukHarfVeyaRakam(static_cast<unsigned char>(c)); });
}

bool KayitHataNedeniGecerli(std::string_view s) {
  return icinde(s, {"dolu", "imza", "cakisma", "gecersiz", "guncelle", "zaten_bagli"});
}
bool KararNedeniGecerli(std::string_view s) {
  return icinde(s, {"kilitli", "kullanici", "zaman_asimi", "gosterilemedi"});
}
bool KapatNedeniGecerli(std::string_view s) {
  return icinde(s, {"ajan", "bakim", "tamam", "kullanici", "sahip_kayip"});
}
bool TakmaAdSonucNedeniGecerli(std::string_view s) { return icinde(s, {"dolu", "gecersiz"}); }

Hata KomutListesiDogrula(const std::optional<std::vector<std::string>>& komutlar) {
  // An absent list and an empty list are refused alike.
  if (!komutlar || komutlar->empty()) return Hata::Yeni("komutlar boş");
  if (komutlar->size() > kEnCokIstekKomutu) {
    return Hata::Yeni("komutlar fazla: " + std::to_string(komutlar->size()) + " > " +
                      std::to_string(kEnCokIstekKomutu));
  }
  for (std::size_t i = 0; i < komutlar->size(); ++i) {
    const std::string& ad = (*komutlar)[i];
    if (!KomutGecerli(ad)) return Hata::Yeni("komut bilinmiyor: " + Tirnakla(kisalt(ad, 32)));
    // Each name is compared only with the names before it, so the first repeat is reported. An
    // unknown name is refused before any duplicate check.
    if (std::find(komutlar->begin(), komutlar->begin() + static_cast<std::ptrdiff_t>(i), ad) !=
        komutlar->begin() + static_cast<std::ptrdiff_t>(i)) {
      return Hata::Yeni("komut tekrar: " + Tirnakla(kisalt(ad, 32)));
    }
  }
  return {};
}

std::string KodBicimle(std::string_view kod) {
  // Text that is not a valid code is returned unchanged, so "12345" stays as it is, while "123456"
  // becomes "123 456".
  if (!KodGecerli(kod)) return std::string(kod);
  std::string s(kod.substr(0, 3));
  s.push_back(' ');
  s.append(kod.substr(3));
  return s;
}

std::string KodMaskele(std::string_view kod) {
  // Keeps the last three bytes: "12345" gives "***345", and text shorter than three bytes gives a
  // bare "***".
  if (kod.size() < 3) return "***";
  return "***" + std::string(kod.substr(kod.size() - 3));
}

// Trimmed text that is empty yields an empty alias rather than an error. For example, "Çağrı_42"
// folds to c,a,g,r,i, drops the '_', keeps 4 and 2, and gives "cagri42".
Beklenen<std::string> TakmaAdNormalize(std::string_view metin) {
  const std::string_view kirpik = Kirp(metin);
  if (kirpik.empty()) return std::string();
  std::string sonuc;
  for (std::size_t i = 0; i < kirpik.size();) {
    const Utf8Adim a = Utf8Oku(kirpik, i);
    i += a.genislik;
    // Invalid UTF-8 bytes are dropped rather than replaced.
    if (a.gecersiz) continue;
    const char32_t c = takmaAdHarfi(a.kod);
    if (kucukHarfVeyaRakam(c)) sonuc.push_back(static_cast<char>(c));
  }
  // The length rule applies after folding and dropping, so "ab-cd" gives "abcd" and passes, while
  // "a.b.c" gives "abc" and fails.
  if (sonuc.size() < 4 || sonuc.size() > 20) {
    return Hata::Yeni("protokol: takma ad geçersiz (4–20 harf/rakam)");
  }
  return sonuc;
}

}  // namespace yorvel::protokol
