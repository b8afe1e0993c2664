/*
 * Decides the XDG layout without touching the disk. Base folders come from an injected environment
 * reader. Desktop entries, mimeapps.list and mimeinfo.cache are all parsed by one line walker.
 * File reading and the "is it installed" check arrive as callbacks, so every decision can run in
 * tests. `MimeVarsayilani` takes the file list from `MimeAppsYollari` and parses each file with
 * `MimeAppsCoz`. It searches the defaults first, then the added associations, with removals
 * gathered in precedence order.
 */
#include "komut/yardimci/xdg/xdg.h"

#include <cstdlib>
#include <set>
#include <utility>

#include "platform/ortam.h"
#include "temel/metin.h"

namespace yorvel::komut::xdg {
namespace {

// Adds a slash only when one is missing: ("/etc/xdg", "autostart") gives "/etc/xdg/autostart" and
// ("/", "x") gives "/x". A leading slash in `alt` is not removed.
std::string altYol(std::string_view klasor, std::string_view alt) {
  std::string yol(klasor);
  if (yol.empty() || yol.back() != '/') yol += '/';
  yol += alt;
  return yol;
}

// An absolute folder without its trailing slashes ("/" stays "/"); nothing for a relative one.
std::optional<std::string> mutlakKlasor(std::string_view yol) {
  if (yol.empty() || yol.front() != '/') return std::nullopt;
  while (yol.size() > 1 && yol.back() == '/') yol.remove_suffix(1);
  return std::string(yol);
}

// The variable is used only when it is set, non-empty and absolute. A relative value falls back to
// HOME instead of being returned. If HOME is unset or relative, the result is empty, which
// `altKlasorler` treats as "no home folder". Example: XDG_DATA_HOME="data" with HOME="/home/u/"
// gives "/home/u/.local/share".
std::string evKlasoru(const OrtamOkuyucu& ortam, const char* degisken, std::string_view evAlti) {
  if (auto v = ortam(degisken); v && !v->empty()) {
    if (auto k = mutlakKlasor(*v)) return *k;
  }
  const auto ev = ortam("HOME");
  if (!ev) return {};
  const auto k = mutlakKlasor(*ev);
  return k ? altYol(*k, evAlti) : std::string();
}

std::vector<std::string> klasorListesi(const OrtamOkuyucu& ortam, const char* degisken,
                                       std::string_view varsayilan) {
  auto v = ortam(degisken);
  // A set, non-empty variable replaces the default entirely; it is not merged with it.
  std::string_view liste = v && !v->empty() ? std::string_view(*v) : varsayilan;
  std::vector<std::string> klasorler;
  // On the last piece `son` is npos, so `substr` takes the rest and that piece is handled before
  // the break. Empty and relative pieces are dropped and duplicates are kept: "a::/x/:/y" gives
  // {"/x", "/y"}.
  while (true) {
    const auto son = liste.find(':');
    if (auto k = mutlakKlasor(liste.substr(0, son))) klasorler.push_back(std::move(*k));
    if (son == std::string_view::npos) break;
    liste.remove_prefix(son + 1);
  }
  return klasorler;
}

// Changes only ASCII A–Z; every other byte, UTF-8 included, is left as it is.
std::string kucukHarf(std::string_view s) {
  std::string k(s);
  for (char& c : k) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return k;
}

// Walks a key file (desktop entry, mimeapps.list): `f(grup, "", "")` for each group header and
// `f(grup, anahtar, deger)` for each key line, the key and the value trimmed. Comments, blank lines,
// lines without a key and lines before the first group are passed over.
template <class F>
void anahtarDosyasiGez(std::string_view metin, F&& f) {
  // `grup` is a view into `metin`'s buffer, so it is valid only while the caller's text lives.
  std::string_view grup;
  bool grupVar = false;
  while (!metin.empty()) {
    const auto son = metin.find('\n');
    std::string_view satir = metin.substr(0, son);
    // When there is no final newline, this consumes the rest, and the loop ends after this last
    // line.
    metin.remove_prefix(son == std::string_view::npos ? metin.size() : son + 1);
    // Drops the CR of CRLF files before trimming, so it cannot end up in a key, a value or a group
    // name.
    if (!satir.empty() && satir.back() == '\r') satir.remove_suffix(1);
    satir = Kirp(satir);
    if (satir.empty() || satir.front() == '#') continue;
    if (satir.front() == '[') {
      const auto kapa = satir.find(']');
      // A '[' line with no ']' clears the current group, and key lines are skipped until the next
      // valid header.
      grupVar = kapa != std::string_view::npos;
      if (grupVar) {
        // The name is the text between '[' and the first ']'. Anything after ']' is ignored and
        // the name is not trimmed.
        grup = satir.substr(1, kapa - 1);
        f(grup, std::string_view(), std::string_view());
      }
      continue;
    }
    const auto esit = satir.find('=');
    // The split is on the first '=', so a value may itself contain '='.
    if (!grupVar || esit == std::string_view::npos) continue;
    const auto anahtar = Kirp(satir.substr(0, esit));
    if (!anahtar.empty()) f(grup, anahtar, Kirp(satir.substr(esit + 1)));
  }
}

// Decodes `\s` in "My\sApp" to "My App". A lone trailing backslash is kept. An unknown escape such
// as `\;` is kept as both characters.
std::string kacisCoz(std::string_view v) {
  std::string s;
  s.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      s += v[i];
      continue;
    }
    // The pre-increment consumes the escape letter, so the loop continues after it.
    switch (v[++i]) {
      case 's': s += ' '; break;
      case 'n': s += '\n'; break;
      case 't': s += '\t'; break;
      case 'r': s += '\r'; break;
      case '\\': s += '\\'; break;
      default: s += '\\'; s += v[i]; break;
    }
  }
  return s;
}

// Only the exact texts "true" and "1" count, so "True" reads as false.
bool dogru(std::string_view v) { return v == "true" || v == "1"; }

// Splits on ';', trims each piece and drops empty ones: "a.desktop;;b.desktop;" gives
// {"a.desktop", "b.desktop"}.
std::vector<std::string> kimlikListesi(std::string_view v) {
  std::vector<std::string> kimlikler;
  while (!v.empty()) {
    const auto son = v.find(';');
    const auto k = Kirp(v.substr(0, son));
    if (!k.empty()) kimlikler.emplace_back(k);
    v.remove_prefix(son == std::string_view::npos ? v.size() : son + 1);
  }
  return kimlikler;
}

using KimlikHaritasi = std::map<std::string, std::vector<std::string>, std::less<>>;

// `std::less<>` lets the lookup take the `string_view` without building a string. The pointer is
// valid as long as the map is.
const std::vector<std::string>* kimlikleri(const KimlikHaritasi& h, std::string_view mime) {
  const auto it = h.find(mime);
  return it == h.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<std::string> SurecOrtami(const char* ad) { return platform::OrtamDegeri(ad); }

Klasorler KlasorleriOku(const OrtamOkuyucu& ortam) {
  Klasorler k;
  k.veriEv = evKlasoru(ortam, "XDG_DATA_HOME", ".local/share");
  k.veriYollari = klasorListesi(ortam, "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  k.ayarEv = evKlasoru(ortam, "XDG_CONFIG_HOME", ".config");
  k.ayarYollari = klasorListesi(ortam, "XDG_CONFIG_DIRS", "/etc/xdg");
  return k;
}

namespace {

// The home folder comes first, then the system folders in their given order, which matches
// precedence.
std::vector<std::string> altKlasorler(const std::string& ev, const std::vector<std::string>& yollar,
                                      std::string_view alt) {
  std::vector<std::string> sonuc;
  if (!ev.empty()) sonuc.push_back(altYol(ev, alt));
  for (const auto& y : yollar) sonuc.push_back(altYol(y, alt));
  return sonuc;
}

}  // namespace

std::vector<std::string> VeriAltKlasorleri(const Klasorler& k, std::string_view alt) {
  return altKlasorler(k.veriEv, k.veriYollari, alt);
}

std::vector<std::string> AyarAltKlasorleri(const Klasorler& k, std::string_view alt) {
  return altKlasorler(k.ayarEv, k.ayarYollari, alt);
}

std::optional<MasaustuGirdisi> MasaustuGirdisiCoz(std::string_view metin) {
  MasaustuGirdisi g;
  bool grupVar = false;
  std::set<std::string, std::less<>> gorulen;  // the first of a repeated key counts
  anahtarDosyasiGez(metin, [&](std::string_view grup, std::string_view anahtar, std::string_view deger) {
    // The header call, which has an empty key, also sets `grupVar`, so an empty [Desktop Entry]
    // group still yields a default entry. Repeated [Desktop Entry] groups merge, and the first
    // value of each key wins.
    if (grup != "Desktop Entry") return;
    grupVar = true;
    if (anahtar.empty() || !gorulen.emplace(anahtar).second) return;
    if (anahtar == "Type") g.tur = kacisCoz(deger);
    else if (anahtar == "Name") g.ad = kacisCoz(deger);
    else if (anahtar == "Exec") g.exec = kacisCoz(deger);
    else if (anahtar == "NoDisplay") g.gosterme = dogru(deger);
    else if (anahtar == "Hidden") g.gizli = dogru(deger);
  });
  if (!grupVar) return std::nullopt;
  return g;
}

std::string MasaustuKimligi(std::string_view goreliYol) {
  std::string kimlik(goreliYol);
  for (char& c : kimlik) {
    if (c == '/') c = '-';
  }
  return kimlik;
}

MimeAppsListesi MimeAppsCoz(std::string_view metin) {
  MimeAppsListesi l;
  anahtarDosyasiGez(metin, [&](std::string_view grup, std::string_view anahtar, std::string_view deger) {
    // Skips the header calls; only key lines hold associations.
    if (anahtar.empty()) return;
    KimlikHaritasi* hedef = nullptr;
    if (grup == "Default Applications") hedef = &l.varsayilan;
    else if (grup == "Added Associations" || grup == "MIME Cache") hedef = &l.eklenen;
    else if (grup == "Removed Associations") hedef = &l.kaldirilan;
    if (hedef == nullptr) return;
    // Keys are lowercased so they match the lowercased type in `MimeVarsayilani`. A key that
    // repeats in the same group appends its IDs rather than replacing them.
    auto& liste = (*hedef)[kucukHarf(anahtar)];
    for (auto& k : kimlikListesi(deger)) liste.push_back(std::move(k));
  });
  return l;
}

// Example: "GNOME:ubuntu" with ayarEv "/home/u/.config" gives
// "/home/u/.config/gnome-mimeapps.list", then ".../ubuntu-mimeapps.list", then
// ".../mimeapps.list", and the same three names for each further folder. Empty names and names
// containing '/' are skipped.
std::vector<std::string> MimeAppsYollari(const Klasorler& k, std::string_view masaustuler) {
  std::vector<std::string> adlar;
  while (!masaustuler.empty()) {
    const auto son = masaustuler.find(':');
    const auto ad = masaustuler.substr(0, son);
    if (!ad.empty() && ad.find('/') == std::string_view::npos) adlar.push_back(kucukHarf(ad) + "-mimeapps.list");
    masaustuler.remove_prefix(son == std::string_view::npos ? masaustuler.size() : son + 1);
  }
  adlar.emplace_back("mimeapps.list");

  std::vector<std::string> klasorler;
  if (!k.ayarEv.empty()) klasorler.push_back(k.ayarEv);
  klasorler.insert(klasorler.end(), k.ayarYollari.begin(), k.ayarYollari.end());
  for (auto& u : VeriAltKlasorleri(k, "applications")) klasorler.push_back(std::move(u));

  std::vector<std::string> yollar;
  for (const auto& klasor : klasorler) {
    for (const auto& ad : adlar) yollar.push_back(altYol(klasor, ad));
  }
  return yollar;
}

Beklenen<std::optional<std::string>> MimeVarsayilani(const Klasorler& k, std::string_view masaustuler,
                                                     std::string_view mimeTuru, const MetinOkuyucu& oku,
                                                     const KuruluMu& kurulu) {
  // The key maps built by `MimeAppsCoz` are lowercased, so the type is lowercased too before any
  // lookup.
  const std::string mime = kucukHarf(mimeTuru);
  using Sonuc = std::optional<std::string>;
  std::vector<MimeAppsListesi> listeler;
  // Parsed files are kept in precedence order for the association pass. A missing file is skipped,
  // but a read error ends the search at once, even if a later file could have answered.
  for (const auto& yol : MimeAppsYollari(k, masaustuler)) {
    auto metin = oku(yol);
    if (!metin) return metin.hata();
    if (!*metin) continue;
    listeler.push_back(MimeAppsCoz(**metin));
    // A default that is not installed falls through to the next ID in the list, then to the next
    // file.
    if (const auto* v = kimlikleri(listeler.back().varsayilan, mime)) {
      for (const auto& id : *v) {
        if (kurulu(id)) return Sonuc(id);
      }
    }
  }
  // No default: the most preferred association. A removal applies to its own file and to those of
  // lower precedence; the applications' own MIME lists (mimeinfo.cache) come last.
  std::set<std::string, std::less<>> kaldirilan;
  // A file's removals are added before its additions are checked, so they apply to that same file.
  // `kaldirilan` outlives each call, so removals from earlier, higher-precedence files also apply
  // to later files and to every mimeinfo.cache.
  auto ilkUygun = [&](const MimeAppsListesi& l) -> Sonuc {
    if (const auto* v = kimlikleri(l.kaldirilan, mime)) kaldirilan.insert(v->begin(), v->end());
    if (const auto* v = kimlikleri(l.eklenen, mime)) {
      for (const auto& id : *v) {
        if (kaldirilan.count(id) == 0 && kurulu(id)) return id;
      }
    }
    return std::nullopt;
  };
  for (const auto& l : listeler) {
    if (auto id = ilkUygun(l)) return id;
  }
  // The [MIME Cache] group of mimeinfo.cache is parsed into `eklenen`, so the same association
  // check applies to it.
  for (const auto& klasor : VeriAltKlasorleri(k, "applications")) {
    auto metin = oku(altYol(klasor, "mimeinfo.cache"));
    if (!metin) return metin.hata();
    if (!*metin) continue;
    if (auto id = ilkUygun(MimeAppsCoz(**metin))) return id;
  }
  return Sonuc();
}

}  // namespace yorvel::komut::xdg
