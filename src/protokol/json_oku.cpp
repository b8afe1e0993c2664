/*
 * Parses one JSON frame in place with RapidJSON's SAX reader and keeps only what the protocol
 * records need. Toplayici receives the reader's events. When the root is an object, each top-level
 * member becomes an Uye: scalars keep their raw text as a view into the buffer, and nested objects
 * and arrays are built into Deger trees on a stack of open containers. For other roots, Toplayici
 * builds nothing and sets the root kind only for containers, null and booleans. Numbers arrive as
 * text and become doubles only inside nested values, where one that does not fit is recorded on
 * its member instead of stopping the parse.
 */
#include "protokol/json_oku.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include "protokol/ascii.h"
#include "temel/metin.h"

namespace yorvel::protokol::json {
namespace {

// Maps RapidJSON's error codes to the messages callers see; any code not listed gets a generic
// syntax error.
const char* hataAciklamasi(rapidjson::ParseErrorCode kod) {
  using namespace rapidjson;
  switch (kod) {
    case kParseErrorDocumentEmpty: return "boş metin";
    case kParseErrorDocumentRootNotSingular: return "değerden sonra fazladan veri";
    case kParseErrorValueInvalid: return "geçersiz değer";
    case kParseErrorObjectMissName: return "üye adı eksik";
    case kParseErrorObjectMissColon: return "üye adından sonra ':' eksik";
    case kParseErrorObjectMissCommaOrCurlyBracket: return "nesnede ',' ya da '}' eksik";
    case kParseErrorArrayMissCommaOrSquareBracket: return "dizide ',' ya da ']' eksik";
    case kParseErrorStringUnicodeEscapeInvalidHex: return "geçersiz \\u kaçışı";
    case kParseErrorStringUnicodeSurrogateInvalid: return "geçersiz UTF-16 vekil çifti";
    case kParseErrorStringEscapeInvalid: return "geçersiz kaçış ya da metinde kontrol karakteri";
    case kParseErrorStringMissQuotationMark: return "metnin kapanış tırnağı eksik";
    case kParseErrorStringInvalidEncoding: return "geçersiz kodlama";
    case kParseErrorNumberTooBig: return "sayı çok büyük";
    case kParseErrorNumberMissFraction: return "sayının kesir kısmı eksik";
    case kParseErrorNumberMissExponent: return "sayının üs kısmı eksik";
    default: return "sözdizimi hatası";
  }
}

// A decimal number's text as a double. Underflow gives a signed zero, as a float parser does;
// overflow is an error.
bool sayiCevir(std::string_view s, double& d) {
  const auto [son, hata] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (hata == std::errc() && son == s.data() + s.size()) return std::isfinite(d);
  // Only an out-of-range result goes on; any other failure, or text left over, is an error.
  if (hata != std::errc::result_out_of_range) return false;
  // Out of range: decide between overflow and underflow by the decimal exponent of the first
  // significant digit.
  std::size_t i = (s[0] == '-') ? 1 : 0;
  long ust = 0;
  bool noktaGecti = false, anlamli = false;
  // basamak ends as the decimal exponent of the first significant digit plus one. Digits before
  // the point count up, and zeros after the point before any significant digit count down. For
  // example, "0.001e-400" gives -2 + -400 = -402, an underflow to zero, and "5e400" gives 1 + 400
  // = 401, an overflow.
  long basamak = 0;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') { noktaGecti = true; continue; }
    if (!anlamli && s[i] == '0') { if (noktaGecti) --basamak; continue; }
    if (!anlamli) { anlamli = true; }
    if (!noktaGecti) ++basamak;
  }
  if (i < s.size()) {
    long e = 0;
    bool eksi = false;
    ++i;
    if (s[i] == '+' || s[i] == '-') eksi = s[i++] == '-';
    // Digits stop being read once e reaches 100000, which keeps the long from overflowing on a
    // very long exponent.
    for (; i < s.size() && e < 100000; ++i) e = e * 10 + (s[i] - '0');
    ust = eksi ? -e : e;
  }
  // A positive sum puts the first digit at or above 10^0, so out of range can only mean overflow.
  // Otherwise the value was too small and becomes a zero with the text's sign.
  if (basamak + ust > 0) return false;
  d = s[0] == '-' ? -0.0 : 0.0;
  return true;
}

// The SAX handler used by Oku. derinlik_ counts the open containers, with depth 1 being inside the
// root. yigin_ holds the containers under construction below the top level, and anahtar_ views the
// current top-level key in the buffer.
class Toplayici {
 public:
  explicit Toplayici(Govde& g) : g_(g) {}

  bool Null() { return Deger_(Tur::Bos, Deger()); }
  bool Bool(bool b) {
    // A top-level boolean is stored in the member itself, not as a Deger.
    if (UstDuzey()) {
      Uye& u = YeniUye(Tur::Mantik);
      u.mantik = b;
      return true;
    }
    return Deger_(Tur::Mantik, Deger(b));
  }
  // Under kParseNumbersAsStringsFlag the reader reports numbers through RawNumber; if one of these
  // were called, its false would stop the parse.
  bool Int(int) { return false; }  // numbers always arrive as text
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    if (UstDuzey()) {
      YeniUye(Tur::Sayi).ham = std::string_view(s, n);
      return true;
    }
    // Under a non-object root nothing is built, so the value is dropped and parsing goes on.
    if (!Insa()) return true;
    double d = 0;
    // A number that does not fit does not stop the parse; a value is still added, so the container
    // keeps its shape. Only the first such text is kept, and it is attached to the top-level
    // member when that member closes.
    if (!sayiCevir(std::string_view(s, n), d)) {
      if (sayiHatasi_.empty()) sayiHatasi_ = "sayı 64 bit kayan noktaya sığmıyor: " + std::string(s, n);
    }
    return Ekle(Deger(d));
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    if (UstDuzey()) {
      YeniUye(Tur::Metin).ham = std::string_view(s, n);
      return true;
    }
    if (!Insa()) return true;
    // Strings below the top level are copied, with bad UTF-8 repaired by Onar; top-level strings
    // stay raw views.
    return Ekle(Deger(Onar(std::string_view(s, n))));
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    // Top-level keys stay as views for YeniUye. Deeper keys are stored on the open container until
    // their value arrives.
    if (derinlik_ == 1) {
      if (g_.kok == Kok::Nesne) anahtar_ = std::string_view(s, n);
    } else if (Insa()) {
      yigin_.back().anahtar = Onar(std::string_view(s, n));
    }
    return true;
  }
  bool StartObject() { return Ac(true); }
  bool StartArray() { return Ac(false); }
  bool EndObject(rapidjson::SizeType) { return Kapa(); }
  bool EndArray(rapidjson::SizeType) { return Kapa(); }

  bool derinlikAsildi = false;

 private:
  struct Kap {
    Deger deger;
    std::string anahtar;
  };

  bool UstDuzey() const { return derinlik_ == 1 && g_.kok == Kok::Nesne; }
  // True only for values nested under a top-level member of an object root; only these are built
  // into Deger trees.
  bool Insa() const { return g_.kok == Kok::Nesne && derinlik_ >= 2; }

  Uye& YeniUye(Tur t) {
    Uye& u = g_.uyeler.emplace_back();
    u.ad = anahtar_;
    u.tur = t;
    return u;
  }

  // Called for null and boolean values. At depth 0 the whole document is that scalar, and only its
  // kind is recorded.
  bool Deger_(Tur t, Deger d) {
    if (derinlik_ == 0) {
      g_.kok = (t == Tur::Bos) ? Kok::Bos : Kok::Diger;
      return true;
    }
    if (UstDuzey()) {
      YeniUye(t);
      return true;
    }
    if (!Insa()) return true;
    return Ekle(std::move(d));
  }

  bool Ekle(Deger d) {
    Kap& k = yigin_.back();
    if (auto* liste = std::get_if<Liste>(&k.deger.v)) {
      liste->push_back(std::move(d));
    } else {
      // A repeated key in a nested object keeps the last value. The key is moved out and cleared
      // for the next member.
      std::get<Harita>(k.deger.v).insert_or_assign(std::move(k.anahtar), std::move(d));
      k.anahtar.clear();
    }
    return true;
  }

  // At depth 0 a container only sets the root kind. Deeper containers get a stack entry only under
  // an object root, which matches the pop in Kapa.
  bool Ac(bool nesne) {
    if (derinlik_ == 0) {
      g_.kok = nesne ? Kok::Nesne : Kok::Diger;
    } else if (g_.kok == Kok::Nesne) {
      Kap& k = yigin_.emplace_back();
      if (nesne) {
        k.deger.v.emplace<Harita>();
      } else {
        k.deger.v.emplace<Liste>();
      }
    }
    // The depth is counted even past the limit. Returning false stops the reader, and
    // derinlikAsildi tells Oku why it stopped.
    if (++derinlik_ > kEnDerinlik) {
      derinlikAsildi = true;
      return false;
    }
    return true;
  }

  bool Kapa() {
    // Closing the root, or any container under a non-object root, has no stack entry to pop.
    --derinlik_;
    if (derinlik_ == 0 || g_.kok != Kok::Nesne) return true;
    Deger d = std::move(yigin_.back().deger);
    yigin_.pop_back();
    // A container that closes back to depth 1 is a top-level member. It takes the first number
    // error seen inside it, and the text is reset for the next member.
    if (derinlik_ == 1) {
      const bool nesne = std::holds_alternative<Harita>(d.v);
      Uye& u = YeniUye(nesne ? Tur::Nesne : Tur::Dizi);
      u.deger = std::move(d);
      u.sayiHatasi = std::move(sayiHatasi_);
      sayiHatasi_.clear();
      return true;
    }
    return Ekle(std::move(d));
  }

  Govde& g_;
  int derinlik_ = 0;
  std::string_view anahtar_;
  std::vector<Kap> yigin_;
  std::string sayiHatasi_;
};

}  // namespace

// Only the bytes after the ASCII prefix go through the UTF-8 check.
bool Gecerli(std::string_view s) {
  const std::size_t ascii = ic::AsciiOnek(s.data(), s.size());
  return ascii == s.size() || Utf8Gecerli(s.substr(ascii));
}

// Valid text is copied unchanged; otherwise Utf8Onar builds a repaired copy.
std::string Onar(std::string_view s) {
  if (Gecerli(s)) return std::string(s);
  return Utf8Onar(s);
}

bool AdEsit(std::string_view ad, std::string_view alan) { return ad == alan; }

// Folds only A..Z, so every other byte must match exactly.
bool AdEsitHarfDuyarsiz(std::string_view ad, std::string_view alan) {
  if (ad.size() != alan.size()) return false;
  for (std::size_t i = 0; i < ad.size(); ++i) {
    char a = ad[i], b = alan[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// Copies the frame and appends kDolgu zero bytes, with a single reservation for both; the in-place
// reader stops at the first zero.
std::string Tampon(std::string_view cerceve) {
  std::string t;
  t.reserve(cerceve.size() + kDolgu);
  t.assign(cerceve);
  t.append(kDolgu, '\0');
  return t;
}

Beklenen<Govde> Oku(char* buf, std::size_t n) {
  // A zero byte inside the frame would end the in-place text early and hide what follows, so it is
  // refused with its offset.
  if (const void* sifir = std::memchr(buf, 0, n)) {
    const auto konum = static_cast<std::size_t>(static_cast<const char*>(sifir) - buf);
    return Hata::Yeni("json: konum " + std::to_string(konum) + ": geçersiz karakter (sıfır bayt)");
  }
  Govde g;
  g.uyeler.reserve(12);  // the widest record has nine members
  Toplayici t(g);
  rapidjson::Reader okuyucu;
  rapidjson::InsituStringStream akis(buf);
  // Recursive descent: in place it never touches the reader's own stack, and the handler stops
  // it at kEnDerinlik levels.
  constexpr unsigned kBayraklar = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  // The reader writes decoded strings back into buf. buf must therefore stay alive and unchanged
  // for as long as the returned Govde's raw views are used.
  const rapidjson::ParseResult sonuc = okuyucu.Parse<kBayraklar>(akis, t);
  if (sonuc.IsError()) {
    const std::string konum = "json: konum " + std::to_string(sonuc.Offset()) + ": ";
    // If the handler stopped the reader for depth, the depth message replaces the reader's own
    // code.
    if (t.derinlikAsildi) return Hata::Yeni(konum + "iç içe geçme çok derin");
    return Hata::Yeni(konum + hataAciklamasi(sonuc.Code()));
  }
  return g;
}

}  // namespace yorvel::protokol::json
