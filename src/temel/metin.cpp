/*
 * Text helpers built on Utf8Oku, which steps one code point at a time and reads each invalid byte
 * as one U+FFFD of width one. Counting, repairing, quoting and trimming all share that step, so
 * their counts agree. Tirnakla looks up printability in a range table by binary search.
 */
#include "temel/metin.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "temel/utf8.h"

namespace yorvel {
namespace {

struct Aralik {
  char32_t alt;
  char32_t ust;
};

constexpr Aralik kYazdirilabilir[] = {
#include "temel/metin_yazdirilabilir.inc"
};

constexpr char kOnaltilik[] = "0123456789abcdef";

bool yazdirilabilir(char32_t kod) {
  const auto* son = std::end(kYazdirilabilir);
  // upper_bound finds the first range starting after kod, so only the range before it can contain
  // kod; this needs the table sorted by start without overlaps.
  const auto* it = std::upper_bound(std::begin(kYazdirilabilir), son, kod,
                                    [](char32_t k, const Aralik& a) { return k < a.alt; });
  if (it == std::begin(kYazdirilabilir)) return false;
  return kod <= std::prev(it)->ust;
}

void onaltilikEkle(std::string& hedef, std::string_view onek, std::uint32_t deger, int hane) {
  hedef.append(onek);
  // Emits hane hex digits from the highest nibble down: 0x1F600 with hane 8 gives 0001f600.
  for (int kaydir = (hane - 1) * 4; kaydir >= 0; kaydir -= 4) {
    hedef.push_back(kOnaltilik[(deger >> kaydir) & 0xF]);
  }
}

bool bosluk(char32_t kod) {
  switch (kod) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
      return true;
    default:
      return kod >= 0x2000 && kod <= 0x200A;
  }
}

}  // namespace

std::string Onaltilik(BaytGorunum veri) {
  std::string s;
  s.reserve(veri.size() * 2);
  for (auto b : veri) {
    s.push_back(kOnaltilik[b >> 4]);
    s.push_back(kOnaltilik[b & 0xF]);
  }
  return s;
}

bool Utf8Gecerli(std::string_view s) {
  while (!s.empty()) {
    if (static_cast<unsigned char>(s[0]) < 0x80) {
      s.remove_prefix(1);
      continue;
    }
    const Utf8Adim c = Utf8Oku(s, 0);
    if (c.gecersiz) return false;
    s.remove_prefix(c.genislik);
  }
  return true;
}

std::size_t KodNoktasiSayisi(std::string_view s) {
  std::size_t sayi = 0;
  while (!s.empty()) {
    s.remove_prefix(Utf8Oku(s, 0).genislik);
    ++sayi;
  }
  return sayi;
}

std::string Utf8Onar(std::string_view s) {
  std::string sonuc;
  sonuc.reserve(s.size());
  while (!s.empty()) {
    const Utf8Adim c = Utf8Oku(s, 0);
    if (c.gecersiz) {
      // One replacement per invalid byte, since an invalid read always has width one.
      Utf8Ekle(sonuc, kYerineKoyma);
    } else {
      sonuc.append(s.substr(0, c.genislik));
    }
    s.remove_prefix(c.genislik);
  }
  return sonuc;
}

std::string Tirnakla(std::string_view s) {
  std::string sonuc;
  sonuc.reserve(s.size() + 2);
  sonuc.push_back('"');
  while (!s.empty()) {
    const Utf8Adim c = Utf8Oku(s, 0);
    const std::string_view parca = s.substr(0, c.genislik);
    s.remove_prefix(c.genislik);
    const char32_t r = c.kod;
    if (c.gecersiz) {
      // An invalid byte is shown by its raw value, so 0xFF becomes \xff rather than U+FFFD.
      onaltilikEkle(sonuc, "\\x", static_cast<unsigned char>(parca[0]), 2);
    } else if (r == '"' || r == '\\') {
      sonuc.push_back('\\');
      sonuc.push_back(static_cast<char>(r));
    } else if (yazdirilabilir(r)) {
      sonuc.append(parca);
    } else if (r == '\a') {
      sonuc.append("\\a");
    } else if (r == '\b') {
      sonuc.append("\\b");
    } else if (r == '\f') {
      sonuc.append("\\f");
    } else if (r == '\n') {
      sonuc.append("\\n");
    } else if (r == '\r') {
      sonuc.append("\\r");
    } else if (r == '\t') {
      sonuc.append("\\t");
    } else if (r == '\v') {
      sonuc.append("\\v");
    } else if (r < 0x20 || r == 0x7F) {
      onaltilikEkle(sonuc, "\\x", r, 2);
    } else if (r < 0x10000) {
      onaltilikEkle(sonuc, "\\u", r, 4);
    } else {
      onaltilikEkle(sonuc, "\\U", r, 8);
    }
  }
  sonuc.push_back('"');
  return sonuc;
}

std::string_view Kirp(std::string_view s) {
  while (!s.empty()) {
    const Utf8Adim c = Utf8Oku(s, 0);
    // An invalid byte stops trimming, so it is never removed as space.
    if (c.gecersiz || !bosluk(c.kod)) break;
    s.remove_prefix(c.genislik);
  }
  // From the end: step back over one complete code point at a time.
  while (!s.empty()) {
    std::size_t bas = s.size() - 1;
    const std::size_t enFazla = s.size() >= 4 ? s.size() - 4 : 0;
    while (bas > enFazla && (static_cast<unsigned char>(s[bas]) & 0xC0) == 0x80) --bas;
    const Utf8Adim c = Utf8Oku(s, bas);
    // The decoded sequence must end exactly at the text's end. Otherwise the tail is a stray
    // continuation byte or a cut-off sequence, and trimming stops.
    if (bas + c.genislik != s.size() || c.gecersiz || !bosluk(c.kod)) break;
    s.remove_suffix(c.genislik);
  }
  return s;
}

}  // namespace yorvel
