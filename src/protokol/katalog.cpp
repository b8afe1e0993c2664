/*
 * Holds the table of diagnostic commands and the checks of their parameters. The table is expanded
 * once from komut_listesi.def: each KOMUT entry becomes a KomutTanimi with its name, texts, flags
 * and rule, and every lookup scans it by exact name. KomutParametreDogrula refuses unknown names,
 * then runs the entry's rule; an entry without a rule accepts only an empty map. Each rule first
 * refuses keys it does not know, then checks values against fixed character patterns; the
 * accessors at the end read the same maps and fall back to defaults instead of failing.
 */
#include "protokol/katalog.h"

#include <algorithm>
#include <cmath>
#include <array>

#include "protokol/kurallar.h"
#include "temel/metin.h"

namespace yorvel::protokol {
namespace {

// Parameter patterns, each matching the whole text.

bool karakterlerUygun(std::string_view s, bool (*uygun)(char)) { return std::all_of(s.begin(), s.end(), uygun); }
// Host names take lower case only; sunucuKarakteri below also takes upper case.
bool hostKarakteri(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; }
bool sunucuKarakteri(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}
bool paylasimKarakteri(char c) { return sunucuKarakteri(c) || c == '_' || c == '$'; }
bool webYolKarakteri(char c) { return sunucuKarakteri(c) || c == '/' || c == '_' || c == '~'; }

// ^[a-z0-9.-]{1,253}$ and no "..".
bool hedefUygun(std::string_view s) {
  return !s.empty() && s.size() <= 253 && karakterlerUygun(s, hostKarakteri) &&
         s.find("..") == std::string_view::npos;
}

// ^[D-Z]$
bool harfUygun(std::string_view s) { return s.size() == 1 && s[0] >= 'D' && s[0] <= 'Z'; }

// ^\\[A-Za-z0-9.-]{1,63}\[A-Za-z0-9_$.-]{1,80}$ and no "..".
bool paylasimYoluUygun(std::string_view s) {
  // The double-dot check covers the whole text before the prefix is removed. For \\srv\share, the
  // rest srv\share splits at its first backslash into srv and share; any further backslash fails
  // the share's character check.
  if (s.substr(0, 2) != "\\\\" || s.find("..") != std::string_view::npos) return false;
  s.remove_prefix(2);
  const std::size_t ayrac = s.find('\\');
  if (ayrac == std::string_view::npos) return false;
  const std::string_view sunucu = s.substr(0, ayrac), paylasim = s.substr(ayrac + 1);
  return !sunucu.empty() && sunucu.size() <= 63 && karakterlerUygun(sunucu, sunucuKarakteri) && !paylasim.empty() &&
         paylasim.size() <= 80 && karakterlerUygun(paylasim, paylasimKarakteri);
}

// ^/[A-Za-z0-9/_.~-]{0,120}$
bool webYoluUygun(std::string_view s) {
  // The size limit counts the leading '/', leaving 120 characters for the rest; "/" alone passes.
  return !s.empty() && s[0] == '/' && s.size() <= 121 && karakterlerUygun(s.substr(1), webYolKarakteri);
}

const Deger* bul(const Harita& p, std::string_view anahtar) {
  const auto it = p.find(std::string(anahtar));
  return it == p.end() ? nullptr : &it->second;
}

// False when the value is absent or not text, so any rule that calls this without its own presence
// check makes the key required.
bool metinUyar(const Deger* d, bool (*kalip)(std::string_view)) {
  const std::string* s = d ? d->Metin() : nullptr;
  return s != nullptr && kalip(*s);
}

bool portUygun(const Deger& d) {
  const auto n = tamSayi(d);
  // Goes through tamSayi, so 443 and 443.0 pass, while 443.5, "443" and 0 fail.
  return n && *n >= 1 && *n <= 65535;
}

using Anahtarlar = std::array<std::string_view, 3>;  // unused places stay empty

Hata fazlaAnahtar(const Harita& p, const Anahtarlar& izinli) {
  for (const auto& [anahtar, deger] : p) {
    // An empty key is refused on its own, because the empty unused places of izinli would
    // otherwise match it. The key is shortened to 32 characters for the message.
    if (anahtar.empty() || std::find(izinli.begin(), izinli.end(), anahtar) == izinli.end()) {
      return Hata::Yeni("beklenmeyen parametre: " + Tirnakla(kisalt(anahtar, 32)));
    }
  }
  return Hata();
}

Hata agTaniKurali(const Harita& p) {
  if (Hata h = fazlaAnahtar(p, {"hedef", "port"})) return h;
  if (!metinUyar(bul(p, "hedef"), hedefUygun)) {
    return Hata::Yeni("ag_tani.hedef geçersiz (küçük harf host adı/IPv4, ≤253 kr)");
  }
  const Deger* port = bul(p, "port");
  if (!port || !portUygun(*port)) return Hata::Yeni("ag_tani.port 1..65535 tam sayı olmalı");
  return Hata();
}

Hata programKurKurali(const Harita& p) {
  // The name must match a catalogue key exactly, and PaketBul knows only lower-case keys.
  if (Hata h = fazlaAnahtar(p, {"paket"})) return h;
  const Deger* paket = bul(p, "paket");
  const std::string* ad = paket ? paket->Metin() : nullptr;
  if (!ad) return Hata::Yeni("program_kur.paket zorunlu");
  if (!PaketBul(*ad)) return Hata::Yeni("program_kur.paket katalogda yok: " + Tirnakla(kisalt(*ad, 32)));
  return Hata();
}

Hata agSurucuKurali(const Harita& p) {
  if (Hata h = fazlaAnahtar(p, {"harf", "yol", "kalici"})) return h;
  if (!metinUyar(bul(p, "harf"), harfUygun)) return Hata::Yeni("ag_surucu_esle.harf D..Z tek büyük harf olmalı");
  if (!metinUyar(bul(p, "yol"), paylasimYoluUygun)) {
    return Hata::Yeni("ag_surucu_esle.yol \\\\sunucu\\paylasim biçiminde olmalı");
  }
  const Deger* kalici = bul(p, "kalici");
  // kalici may be left out, but when given it must be a boolean.
  if (kalici && !kalici->Mantik()) return Hata::Yeni("ag_surucu_esle.kalici bool olmalı");
  return Hata();
}

Hata ekranKurali(const Harita& p) {
  if (Hata h = fazlaAnahtar(p, {"ekran"})) return h;
  const Deger* ekran = bul(p, "ekran");
  // Without ekran the rule passes, and EkranSecimi then picks birincil.
  if (!ekran) return Hata();
  const std::string* s = ekran->Metin();
  if (!s || (*s != "birincil" && *s != "tum")) return Hata::Yeni("ekran_goruntusu.ekran birincil|tum olmalı");
  return Hata();
}

Hata webErisimKurali(const Harita& p) {
  if (Hata h = fazlaAnahtar(p, {"hedef", "port", "yol"})) return h;
  if (!metinUyar(bul(p, "hedef"), hedefUygun)) {
    return Hata::Yeni("web_erisim_tani.hedef geçersiz (küçük harf host adı/IPv4, ≤253 kr)");
  }
  const Deger* port = bul(p, "port");
  // Only hedef is required; port and yol are checked only when present.
  if (port && !portUygun(*port)) return Hata::Yeni("web_erisim_tani.port 1..65535 tam sayı olmalı");
  const Deger* yol = bul(p, "yol");
  if (yol && !metinUyar(yol, webYoluUygun)) {
    return Hata::Yeni("web_erisim_tani.yol '/' ile başlamalı (güvenli karakter, ≤120)");
  }
  return Hata();
}

Hata proxyHostsKurali(const Harita& p) {
  if (Hata h = fazlaAnahtar(p, {"hedef"})) return h;
  const Deger* hedef = bul(p, "hedef");
  if (hedef && !metinUyar(hedef, hedefUygun)) {
    return Hata::Yeni("proxy_hosts_tani.hedef geçersiz (küçük harf host adı/IPv4, ≤253 kr)");
  }
  return Hata();
}

// The rule of a command without parameters: it takes an empty object.
constexpr Hata (*parametresiz)(const Harita&) = nullptr;

// One initialiser per KOMUT line of the list, in the list's order, which KomutKatalogu hands out
// as the order of announcement.
const std::vector<KomutTanimi> kKomutlar = {
#define KOMUT(ad, kok, pencere, degistirir, kural, aciklama, durumMetni) \
  {#ad, aciklama, durumMetni, pencere, degistirir, kural},
#include "protokol/komut_listesi.def"
#undef KOMUT
};

}  // namespace

const std::vector<KomutTanimi>& KomutKatalogu() { return kKomutlar; }

const KomutTanimi* KomutTanimiBul(std::string_view ad) {
  for (const auto& k : kKomutlar) {
    // The first exact match wins. The pointer points into a const namespace-scope vector, so it
    // stays valid for the life of the program.
    if (k.ad == ad) return &k;
  }
  return nullptr;
}

bool KomutGecerli(std::string_view ad) { return KomutTanimiBul(ad) != nullptr; }

std::optional<std::string_view> KomutDurumMetni(std::string_view ad) {
  const KomutTanimi* k = KomutTanimiBul(ad);
  if (!k) return std::nullopt;
  return k->durumMetni;
}

std::optional<std::string_view> KomutAciklamasi(std::string_view ad) {
  const KomutTanimi* k = KomutTanimiBul(ad);
  if (!k) return std::nullopt;
  return k->aciklama;
}

bool KomutDegistirir(std::string_view ad) {
  const KomutTanimi* k = KomutTanimiBul(ad);
  return k != nullptr && k->degistirir;
}

Hata KomutParametreDogrula(std::string_view ad, const Harita& parametreler) {
  const KomutTanimi* k = KomutTanimiBul(ad);
  if (!k) return Hata::Yeni("komut bilinmiyor: " + Tirnakla(kisalt(ad, 32)));
  if (k->parametreDogrula != nullptr) return k->parametreDogrula(parametreler);
  // A command with no rule still fails on any key; for example, {"x": 1} is refused.
  if (!parametreler.empty()) return Hata::Yeni(std::string(ad) + " parametre almaz");
  return Hata();
}

std::optional<Paket> PaketBul(std::string_view anahtar) {
  // Keys match byte for byte, so "WinSCP" finds nothing.
  if (anahtar == "winscp") return Paket{"WinSCP", "WinSCP.WinSCP", "Programs\\WinSCP\\WinSCP.exe"};
  if (anahtar == "sumatrapdf") return Paket{"SumatraPDF", "SumatraPDF.SumatraPDF", "SumatraPDF\\SumatraPDF.exe"};
  return std::nullopt;
}

std::optional<std::int64_t> tamSayi(const Deger& deger) {
  if (const std::int64_t* t = deger.Tam()) return *t;
  const double* d = deger.Sayi();
  // A fraction or a non-finite value gives nothing, for example 2.5 or NaN.
  if (!d || !std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
  // Only values inside the int64 range are converted; 2^63 itself is outside it.
  constexpr double kSinir = 9223372036854775808.0;  // 2^63
  // 2^63 itself is refused while -2^63 is accepted, matching int64's asymmetric range, so the cast
  // below stays in range.
  if (*d >= kSinir || *d < -kSinir) return std::nullopt;
  return static_cast<std::int64_t>(*d);
}

std::string EkranSecimi(const Harita& p) {
  const Deger* ekran = bul(p, "ekran");
  const std::string* s = ekran ? ekran->Metin() : nullptr;
  // Any other value gives birincil, including an absent key or a value that is not text.
  return s && *s == "tum" ? "tum" : "birincil";
}

std::int64_t AgTaniPort(const Harita& p) {
  const Deger* port = bul(p, "port");
  if (!port) return 0;
  return tamSayi(*port).value_or(0);
}

bool AgSurucuKalici(const Harita& p) {
  const Deger* kalici = bul(p, "kalici");
  const bool* b = kalici ? kalici->Mantik() : nullptr;
  return b ? *b : true;
}

std::string ProxyHostsHedef(const Harita& p) {
  const Deger* hedef = bul(p, "hedef");
  const std::string* s = hedef ? hedef->Metin() : nullptr;
  return s ? *s : std::string();
}

}  // namespace yorvel::protokol
