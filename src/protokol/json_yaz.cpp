/*
 * Writes protocol values as compact JSON, appending to a string the caller owns. MetinYaz copies
 * runs of plain printable ASCII in bulk, found by guvenliOnek (sixteen bytes at a time with SSE2,
 * then byte by byte), and stops only on bytes that need an escape or a UTF-8 step. DegerYaz
 * dispatches on the alternative a Deger holds and recurses once per nesting level through lists
 * and HaritaYaz. Only KesirliYaz can fail; its error is passed straight up, and the output keeps
 * everything written before the failing number.
 */
#include "protokol/json_yaz.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "protokol/ascii.h"
#include "temel/utf8.h"

namespace yorvel::protokol::json {
namespace {

constexpr char kOnaltilik[] = "0123456789abcdef";

// Bytes that a string can carry as they are: printable ASCII except '"', '\\', '<', '>', '&'.
constexpr std::array<bool, 256> guvenliTablo() {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[static_cast<std::size_t>(c)] = true;
  // Runs after the range loop, so these five are cleared from the printable range it just set;
  // bytes below 0x20 and from 0x80 up stay false.
  for (const char c : {'"', '\\', '<', '>', '&'}) t[static_cast<unsigned char>(c)] = false;
  return t;
}
constexpr std::array<bool, 256> kGuvenli = guvenliTablo();

// Length of the leading run of bytes that need no attention.
std::size_t guvenliOnek(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i tirnak = _mm_set1_epi8('"');
  const __m128i ters = _mm_set1_epi8('\\');
  const __m128i kucuk = _mm_set1_epi8('<');
  const __m128i buyuk = _mm_set1_epi8('>');
  const __m128i ve = _mm_set1_epi8('&');
  const __m128i sinir = _mm_set1_epi8(0x1F);
  // Whole 16-byte blocks only. The tail shorter than a block goes to the table loop below, as does
  // every byte on builds without SSE2, and that loop gives the same answer for each byte.
  for (; i + 16 <= n; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed compare: bytes >= 0x80 are negative and so also "<= 0x1F".
    __m128i kotu = _mm_cmpgt_epi8(_mm_add_epi8(sinir, _mm_set1_epi8(1)), s);
    kotu = _mm_or_si128(kotu, _mm_cmpeq_epi8(s, tirnak));
    kotu = _mm_or_si128(kotu, _mm_cmpeq_epi8(s, ters));
    kotu = _mm_or_si128(kotu, _mm_cmpeq_epi8(s, kucuk));
    kotu = _mm_or_si128(kotu, _mm_cmpeq_epi8(s, buyuk));
    kotu = _mm_or_si128(kotu, _mm_cmpeq_epi8(s, ve));
    // One bit per byte, lowest bit for the first byte, so the count of trailing zeros is the
    // offset of the first byte that needs attention; for example, mask 0b1000 means block byte 3.
    const int maske = _mm_movemask_epi8(kotu);
    if (maske != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(maske)));
  }
#endif
  while (i < n && kGuvenli[static_cast<unsigned char>(p[i])]) ++i;
  return i;
}

void uKacis(std::string& cikti, char32_t kod) {
  char b[6] = {'\\', 'u', kOnaltilik[(kod >> 12) & 0xF], kOnaltilik[(kod >> 8) & 0xF],
               kOnaltilik[(kod >> 4) & 0xF], kOnaltilik[kod & 0xF]};
  cikti.append(b, 6);
}

// Two quotes around the raw bytes; escapes are not counted, so an escaped text can outgrow this
// guess.
std::size_t metinTahmini(std::string_view s) { return s.size() + 2; }

}  // namespace

void MetinYaz(std::string& cikti, std::string_view s) {
  cikti.push_back('"');
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = guvenliOnek(p + i, n - i);
    if (run != 0) {
      cikti.append(p + i, run);
      i += run;
      // With the text used up, p[i] would be one past the end, so the loop must stop before
      // reading it.
      if (i == n) break;
    }
    const auto b = static_cast<unsigned char>(p[i]);
    if (b < 0x80) {
      switch (b) {
        case '"': cikti.append("\\\""); break;
        case '\\': cikti.append("\\\\"); break;
        case '\n': cikti.append("\\n"); break;
        case '\r': cikti.append("\\r"); break;
        case '\t': cikti.append("\\t"); break;
        default: uKacis(cikti, b); break;  // other control characters, '<', '>', '&'
      }
      ++i;
      continue;
    }
    const Utf8Adim a = Utf8Oku(s, i);
    if (a.gecersiz) {
      cikti.append("\xEF\xBF\xBD");  // U+FFFD, written like any other non-ASCII character
    } else if (a.kod == 0x2028 || a.kod == 0x2029) {
      uKacis(cikti, a.kod);
    } else {
      cikti.append(p + i, a.genislik);
    }
    // Advances by the width Utf8Oku reports, which for an invalid byte decides how much input one
    // U+FFFD replaces.
    i += a.genislik;
  }
  cikti.push_back('"');
}

void TamYaz(std::string& cikti, std::int64_t n) {
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, n);
  cikti.append(b, r.ptr);
}

Hata KesirliYaz(std::string& cikti, double d) {
  if (!std::isfinite(d)) {
    return Hata::Yeni(std::string("json: desteklenmeyen değer: ") +
                      (std::isnan(d) ? "NaN" : (d > 0 ? "+Inf" : "-Inf")));
  }
  // Plain decimal notation from 1e-6 up to 1e21, exponent notation outside, both shortest.
  const double mutlak = std::fabs(d);
  // Zero always takes plain notation; for example, 0.000001 stays plain while 0.0000001 becomes
  // 1e-7 and 1e21 becomes 1e+21.
  const bool ustlu = mutlak != 0 && (mutlak < 1e-6 || mutlak >= 1e21);
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, d, ustlu ? std::chars_format::scientific : std::chars_format::fixed);
  std::size_t n = static_cast<std::size_t>(r.ptr - b);
  // A one-digit negative exponent is written without its leading zero: 1e-7, not 1e-07.
  if (n >= 4 && b[n - 4] == 'e' && b[n - 3] == '-' && b[n - 2] == '0') {
    b[n - 2] = b[n - 1];
    --n;
  }
  cikti.append(b, n);
  return {};
}

Hata DegerYaz(std::string& cikti, const Deger& d) {
  // Alternatives by index: 0 null, 1 boolean, 2 double, 3 int64, 4 text, 5 list, and anything
  // after that a map.
  switch (d.v.index()) {
    case 0: cikti.append("null"); return {};
    case 1: cikti.append(*d.Mantik() ? "true" : "false"); return {};
    case 2: return KesirliYaz(cikti, *d.Sayi());
    case 3: TamYaz(cikti, *d.Tam()); return {};
    case 4: MetinYaz(cikti, *d.Metin()); return {};
    case 5: {
      cikti.push_back('[');
      bool ilk = true;
      for (const Deger& e : *d.Dizi()) {
        if (!ilk) cikti.push_back(',');
        ilk = false;
        if (Hata h = DegerYaz(cikti, e)) return h;
      }
      cikti.push_back(']');
      return {};
    }
    default: return HaritaYaz(cikti, *d.Nesne());
  }
}

Hata HaritaYaz(std::string& cikti, const Harita& h) {
  cikti.push_back('{');
  bool ilk = true;
  for (const auto& [anahtar, deger] : h) {
    if (!ilk) cikti.push_back(',');
    ilk = false;
    MetinYaz(cikti, anahtar);
    cikti.push_back(':');
    if (Hata e = DegerYaz(cikti, deger)) return e;
  }
  cikti.push_back('}');
  return {};
}

std::size_t TahminiBoyut(const Deger& d) {
  if (const auto* s = d.Metin()) return metinTahmini(*s);
  if (const auto* l = d.Dizi()) {
    // Two bytes for the brackets plus each element and one for its comma, so ["ab", 5] gives 2 +
    // (4 + 1) + (24 + 1) = 32; null, booleans and numbers count as 24.
    std::size_t t = 2;
    for (const Deger& e : *l) t += TahminiBoyut(e) + 1;
    return t;
  }
  if (const auto* h = d.Nesne()) return TahminiBoyut(*h);
  return 24;
}

std::size_t TahminiBoyut(const Harita& h) {
  std::size_t t = 2;
  // Each member adds its quoted key, two bytes for ':' and ',', and its value.
  for (const auto& [anahtar, deger] : h) t += metinTahmini(anahtar) + 2 + TahminiBoyut(deger);
  return t;
}

}  // namespace yorvel::protokol::json
