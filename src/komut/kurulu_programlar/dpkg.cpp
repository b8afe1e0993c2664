/*
 * Parses dpkg database text without touching any file. ListePaketi turns a list file's name into
 * its package, ListedeAra scans one list text for wanted paths, and DurumSurumleri walks the
 * status file's blank-line-separated paragraphs for the versions of installed packages. All three
 * work on string_views into the caller's text and copy a value into std::string only when they
 * store it.
 */
#include "komut/kurulu_programlar/dpkg.h"

#include "temel/metin.h"

namespace yorvel::komut::dpkg {
namespace {

// Calls `f(satir)` for each line of `metin`; stops when f returns false.
template <class F>
void satirlar(std::string_view metin, F&& f) {
  // Splits on '\n' only. Empty text never calls f, and text ending in '\n' yields no trailing
  // empty line.
  while (!metin.empty()) {
    const auto son = metin.find('\n');
    if (!f(metin.substr(0, son))) return;
    // With no newline left, the rest was the last line, so all of it is dropped and the loop ends.
    metin.remove_prefix(son == std::string_view::npos ? metin.size() : son + 1);
  }
}

// Case-sensitive match at the line's start. "Version: 1.2-3" gives "1.2-3", while "Versions: x"
// fails because the character after the name is not ':'.
bool alanMi(std::string_view satir, std::string_view ad, std::string_view& deger) {
  if (satir.size() <= ad.size() || satir.compare(0, ad.size(), ad) != 0 || satir[ad.size()] != ':') return false;
  deger = Kirp(satir.substr(ad.size() + 1));
  return true;
}

}  // namespace

// "x.list" gives "x", but ".list" alone gives empty because the name must be longer than the
// extension.
std::string_view ListePaketi(std::string_view dosyaAdi) {
  constexpr std::string_view kUzanti = ".list";
  if (dosyaAdi.size() <= kUzanti.size() ||
      dosyaAdi.compare(dosyaAdi.size() - kUzanti.size(), kUzanti.size(), kUzanti) != 0) {
    return {};
  }
  return dosyaAdi.substr(0, dosyaAdi.size() - kUzanti.size());
}

void ListedeAra(std::string_view metin, std::string_view paket, std::string_view suzgec,
                const std::set<std::string, std::less<>>& aranan, std::map<std::string, std::string>& bulunan) {
  // One search over the whole text, so a list without `suzgec` is never split into lines.
  if (!suzgec.empty() && metin.find(suzgec) == std::string_view::npos) return;
  satirlar(metin, [&](std::string_view satir) {
    if (!satir.empty() && satir.back() == '\r') satir.remove_suffix(1);
    const auto it = aranan.find(satir);
    if (it != aranan.end()) bulunan.emplace(*it, std::string(paket));  // the first package wins
    // The walk stops once every wanted path has a package. Only wanted paths enter `bulunan`, so
    // the sizes can be compared.
    return bulunan.size() < aranan.size();
  });
}

std::map<std::string, std::string> DurumSurumleri(std::string_view durum,
                                                  const std::set<std::string, std::less<>>& paketler) {
  std::map<std::string, std::string> surumler;
  std::string_view paket, mimari, surum, hal;
  // Runs at each blank line and once at the end. A paragraph counts only when its Status ends in "
  // installed" (10 characters), so "deinstall ok config-files" is dropped. Fields are cleared for
  // the next paragraph.
  auto kaydet = [&] {
    if (!paket.empty() && !surum.empty() && hal.size() >= 10 &&
        hal.substr(hal.size() - 10) == " installed") {
      if (paketler.count(paket) != 0) surumler.emplace(std::string(paket), std::string(surum));
      const std::string tam = std::string(paket) + ":" + std::string(mimari);
      if (!mimari.empty() && paketler.count(tam) != 0) surumler.emplace(tam, std::string(surum));
    }
    paket = mimari = surum = hal = {};
  };
  satirlar(durum, [&](std::string_view satir) {
    if (!satir.empty() && satir.back() == '\r') satir.remove_suffix(1);
    if (Kirp(satir).empty()) {
      kaydet();
    } else if (satir.front() != ' ' && satir.front() != '\t') {
      std::string_view d;
      // Lines starting with a space or tab continue a field and never set one.
      if (alanMi(satir, "Package", d)) paket = d;
      else if (alanMi(satir, "Architecture", d)) mimari = d;
      else if (alanMi(satir, "Version", d)) surum = d;
      else if (alanMi(satir, "Status", d)) hal = d;
    }
    return true;
  });
  // Keeps a last paragraph that has no blank line after it.
  kaydet();
  return surumler;
}

}  // namespace yorvel::komut::dpkg
