/*
 * Reads relay settings from an optional "key = value" file and merges them with the command line.
 * AyarlariDosyaylaOku takes --ayar out of the arguments and reads that file up to 1 MiB.
 * AyarlariMetinleOku turns each line into a --key=value flag, checks it alone through AyarlariOku,
 * and puts the file's flags before the command line's. A flag that the command line also names is
 * dropped from the file, so the command line wins.
 */
#include "relay/ayar_dosyasi.h"

#include <algorithm>
#include <optional>
#include <set>

#include "relay/depo/veri_dizini.h"

namespace yorvel::relay {
namespace {

// A file larger than this is not a configuration file.
constexpr std::size_t kEnBuyukDosya = 1 << 20;
// Flags that may be given more than once; the others are refused twice in one file.
const std::set<std::string, std::less<>> kTekrarlanabilir = {"host"};

struct Satir {
  std::string anahtar;
  std::string deger;
  // The line's 1-based number in the file, used in error messages.
  std::size_t no = 0;
};

std::string_view kirp(std::string_view s) {
  // The newline is not in this set, as coz has already split on it; '\r' is, so CRLF files read
  // the same.
  constexpr std::string_view bosluk = " \t\r\f\v";
  auto bas = s.find_first_not_of(bosluk);
  if (bas == std::string_view::npos) return {};
  return s.substr(bas, s.find_last_not_of(bosluk) - bas + 1);
}

Hata satirHatasi(std::string_view dosya, std::size_t no, std::string_view metin) {
  return Hata::Yeni(std::string(dosya) + ":" + std::to_string(no) + ": " + std::string(metin));
}

Beklenen<std::vector<Satir>> coz(std::string_view dosya, std::string_view metin) {
  // A leading UTF-8 byte order mark is skipped before the first line.
  if (metin.substr(0, 3) == "\xEF\xBB\xBF") metin.remove_prefix(3);
  std::vector<Satir> satirlar;
  std::set<std::string, std::less<>> gorulen;
  std::size_t no = 0;
  while (!metin.empty()) {
    ++no;
    auto son = metin.find('\n');
    std::string_view satir = kirp(metin.substr(0, son));
    // A last line without '\n' is still read, and the loop ends once the text is used up.
    metin = son == std::string_view::npos ? std::string_view() : metin.substr(son + 1);
    // Blank lines and lines whose first non-blank character is '#' are skipped but still counted,
    // so later line numbers stay right.
    if (satir.empty() || satir.front() == '#') continue;
    if (satir.find('\0') != std::string_view::npos) return satirHatasi(dosya, no, "satırda NUL karakteri var");
    // Splits at the first '=', so "a = b=c" gives key "a" and value "b=c".
    auto esit = satir.find('=');
    if (esit == std::string_view::npos) return satirHatasi(dosya, no, "'anahtar = değer' bekleniyordu");
    std::string anahtar(kirp(satir.substr(0, esit)));
    std::string deger(kirp(satir.substr(esit + 1)));
    if (anahtar.empty()) return satirHatasi(dosya, no, "anahtar eksik");
    if (anahtar.front() == '-') {
      return satirHatasi(dosya, no, "anahtar, bayrağın başındaki tireler olmadan yazılır: " + anahtar);
    }
    if (anahtar == kAyarBayragi) return satirHatasi(dosya, no, "ayar dosyası başka bir ayar dosyası adlandıramaz");
    if (deger.empty()) return satirHatasi(dosya, no, anahtar + " için değer eksik");
    // insert reports a repeat; only keys in kTekrarlanabilir may come twice.
    if (!gorulen.insert(anahtar).second && !kTekrarlanabilir.contains(anahtar)) {
      return satirHatasi(dosya, no, anahtar + " dosyada ikinci kez verilmiş");
    }
    satirlar.push_back({std::move(anahtar), std::move(deger), no});
  }
  return satirlar;
}

bool yardimBayragi(std::string_view a) { return a == "-h" || a == "--help" || a == "--yardim"; }

// The names of the flags on the command line, walked as AyarlariOku walks it.
std::set<std::string, std::less<>> bayrakAdlari(const std::vector<std::string>& argumanlar) {
  std::set<std::string, std::less<>> adlar;
  for (std::size_t i = 0; i < argumanlar.size(); ++i) {
    std::string_view a = argumanlar[i];
    // Help flags and arguments that do not start with "--" are not names; a "--name value" pair
    // also skips its value, so that value is never read as a flag.
    if (yardimBayragi(a) || a.substr(0, 2) != "--") continue;
    a.remove_prefix(2);
    if (auto esit = a.find('='); esit != std::string_view::npos) {
      a = a.substr(0, esit);
    } else {
      ++i;
    }
    adlar.emplace(a);
  }
  return adlar;
}

struct AyarBayragi {
  std::optional<std::string> dosya;
  std::vector<std::string> kalan;
};

// Takes `--ayar DOSYA` (or `--ayar=DOSYA`) out of the command line.
Beklenen<AyarBayragi> ayarBayraginiAyir(const std::vector<std::string>& argumanlar) {
  AyarBayragi b;
  const std::string bayrak = "--" + std::string(kAyarBayragi);
  for (std::size_t i = 0; i < argumanlar.size(); ++i) {
    const std::string& a = argumanlar[i];
    std::optional<std::string> deger;
    if (a == bayrak) {
      if (i + 1 >= argumanlar.size()) return Hata::Yeni(bayrak + " bir değer ister");
      deger = argumanlar[++i];
    } else if (a.rfind(bayrak + "=", 0) == 0) {
      deger = a.substr(bayrak.size() + 1);
    } else {
      b.kalan.push_back(a);
      // A flag's value is never taken for --ayar.
      if (!yardimBayragi(a) && a.rfind("--", 0) == 0 && a.find('=') == std::string::npos && i + 1 < argumanlar.size()) {
        b.kalan.push_back(argumanlar[++i]);
      }
      continue;
    }
    // A second --ayar is refused, even when one is given as "--ayar X" and the other as
    // "--ayar=Y".
    if (b.dosya) return Hata::Yeni(bayrak + " bir kez verilebilir");
    if (deger->empty()) return Hata::Yeni(bayrak + " boş olamaz");
    b.dosya = std::move(*deger);
  }
  return b;
}

}  // namespace

Beklenen<SunucuAyarlari> AyarlariMetinleOku(const std::vector<std::string>& argumanlar,
                                            std::string_view dosyaAdi, std::string_view metin,
                                            const char* ev, const char* xdg) {
  auto satirlar = coz(dosyaAdi, metin);
  if (!satirlar) return satirlar.hata();
  const auto komutSatirinda = bayrakAdlari(argumanlar);
  std::vector<std::string> birlesik;
  for (const Satir& s : *satirlar) {
    std::string bayrak = "--" + s.anahtar + "=" + s.deger;
    // Each line alone first, so that the error names its line.
    if (auto tek = AyarlariOku({bayrak}, ev, xdg); !tek) return satirHatasi(dosyaAdi, s.no, tek.hata().Metin());
    if (!komutSatirinda.contains(s.anahtar)) birlesik.push_back(std::move(bayrak));
  }
  // The command line comes after the file's flags, and the names it gives were left out above, so
  // each name comes from one source.
  birlesik.insert(birlesik.end(), argumanlar.begin(), argumanlar.end());
  return AyarlariOku(birlesik, ev, xdg);
}

Beklenen<SunucuAyarlari> AyarlariDosyaylaOku(const std::vector<std::string>& argumanlar, const char* ev,
                                             const char* xdg) {
  auto b = ayarBayraginiAyir(argumanlar);
  if (!b) return b.hata();
  // Without --ayar the remaining arguments are read as they are.
  if (!b->dosya) return AyarlariOku(b->kalan, ev, xdg);
  auto metin = DosyaOku(*b->dosya, kEnBuyukDosya);
  if (!metin) return Hata::Sar("ayar dosyası: ", metin.hata());
  // An absent file is an error, while an empty file gives no lines and leaves the command line
  // alone.
  if (!metin->has_value()) return Hata::Yeni("ayar dosyası yok: " + *b->dosya);
  return AyarlariMetinleOku(b->kalan, *b->dosya, **metin, ev, xdg);
}

}  // namespace yorvel::relay
