/*
 * Splits URL text into the fields of Url and percent-decodes each part under its own rules. The
 * fragment is cut off first. The body is then checked for control bytes, and the scheme and query
 * are taken off. What remains becomes an opaque part, or an optional authority (userinfo, host,
 * port) followed by a path. Every failure becomes an error that quotes the text, followed by a
 * reason from a Sebep.
 */
#include "protokol/url.h"

#include <optional>

#include "temel/metin.h"

namespace yorvel::protokol {
namespace {

// Where a percent-escape occurs decides which escapes are allowed.
enum class Bolum { kHost, kBolge, kYol, kParca, kKullanici };

bool harf(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool rakam(char c) { return c >= '0' && c <= '9'; }
bool onaltilik(char c) { return rakam(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only meaningful for a character that onaltilik has accepted.
int onaltilikDeger(char c) {
  if (rakam(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool ayrilmamis(char c) { return harf(c) || rakam(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool altAyirici(char c) {
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

// A registered name: unreserved characters, sub-delimiters, escapes and raw bytes of UTF-8 names.
bool hostKarakteri(char c) { return ayrilmamis(c) || altAyirici(c) || static_cast<unsigned char>(c) >= 0x80; }

using Sebep = std::optional<std::string>;  // why a part is refused; nothing when it is fine

// Decodes the percent-escapes of one part.
Sebep escapeCoz(std::string_view s, Bolum bolum, std::string& cikti) {
  cikti.clear();
  cikti.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '%') {
      // Requires two hex digits after the '%'. A trailing "%4" is refused, and the message quotes
      // up to three bytes from the '%'.
      if (i + 2 >= s.size() || !onaltilik(s[i + 1]) || !onaltilik(s[i + 2])) {
        return "invalid URL escape " + Tirnakla(s.substr(i, 3));
      }
      // For example, "%C3" gives 12*16+3 = 195.
      const int deger = onaltilikDeger(s[i + 1]) * 16 + onaltilikDeger(s[i + 2]);
      // In a host only bytes of non-ASCII names may be escaped, and "%25" for the "%" of a zone.
      if (bolum == Bolum::kHost && deger < 0x80 && deger != '%') {
        return "invalid URL escape " + Tirnakla(s.substr(i, 3));
      }
      // A zone may carry escaped blanks and characters of a host name, nothing else.
      if (bolum == Bolum::kBolge && deger != '%' && deger != ' ' &&
          (deger >= 0x80 || !hostKarakteri(static_cast<char>(deger)))) {
        return "invalid URL escape " + Tirnakla(s.substr(i, 3));
      }
      cikti.push_back(static_cast<char>(deger));
      i += 3;
      continue;
    }
    // Raw bytes in a host or zone must be host characters. In the path, fragment and userinfo, any
    // raw byte is copied as is.
    if ((bolum == Bolum::kHost || bolum == Bolum::kBolge) && !hostKarakteri(c)) {
      return "invalid character " + Tirnakla(s.substr(i, 1)) + " in host name";
    }
    cikti.push_back(c);
    ++i;
  }
  return std::nullopt;
}

// h16 groups with at most one "::", optionally ending in a dotted IPv4 address.
bool ipv4(std::string_view s) {
  int parca = 0;
  while (true) {
    std::size_t n = 0;
    int deger = 0;
    while (n < s.size() && rakam(s[n]) && n < 3) deger = deger * 10 + (s[n++] - '0');
    // Refuses an empty part, a value above 255, and a leading zero such as "01".
    if (n == 0 || deger > 255 || (n > 1 && s[0] == '0')) return false;
    s.remove_prefix(n);
    // Exactly four parts with nothing after; "1.2.3" fails because the text ends after the third
    // part.
    if (++parca == 4) return s.empty();
    if (s.empty() || s[0] != '.') return false;
    s.remove_prefix(1);
  }
}

bool ipv6(std::string_view s) {
  int grup = 0;
  bool kisaltma = false;
  if (s.substr(0, 2) == "::") {
    kisaltma = true;
    s.remove_prefix(2);
  } else if (!s.empty() && s[0] == ':') {
    return false;
  }
  while (!s.empty()) {
    std::size_t n = 0;
    while (n < s.size() && n < 4 && onaltilik(s[n])) ++n;
    if (n < s.size() && s[n] == '.') {
      if (!ipv4(s)) return false;
      grup += 2;
      s = {};
      break;
    }
    if (n == 0) return false;
    ++grup;
    s.remove_prefix(n);
    if (s.empty()) break;
    if (s[0] != ':') return false;
    s.remove_prefix(1);
    // A second "::" is refused.
    if (!s.empty() && s[0] == ':') {
      if (kisaltma) return false;
      kisaltma = true;
      s.remove_prefix(1);
    } else if (s.empty()) {
      return false;  // a trailing single ":"
    }
  }
  // With "::" at most 7 explicit groups are allowed, so "1::" passes with 1; without it, exactly 8
  // are required.
  return kisaltma ? grup <= 7 : grup == 8;
}

// The first character is skipped unchecked; both callers pass either an empty view or one that
// starts with ':'. For example, ":8080" gives "8080", and ":" alone gives an empty port.
Sebep portAyir(std::string_view ikiNoktaPort, std::string& port) {
  for (std::size_t i = 1; i < ikiNoktaPort.size(); ++i) {
    if (!rakam(ikiNoktaPort[i])) return "invalid port " + Tirnakla(ikiNoktaPort) + " after host";
  }
  port = ikiNoktaPort.empty() ? std::string() : std::string(ikiNoktaPort.substr(1));
  return std::nullopt;
}

Sebep hostCoz(std::string_view s, Url& u) {
  if (!s.empty() && s[0] == '[') {
    // The last ']' closes the literal, and only a port may follow it.
    const std::size_t kapa = s.rfind(']');
    if (kapa == std::string_view::npos) return std::string("missing ']' in host");
    const std::string_view sonrasi = s.substr(kapa + 1);
    if (!sonrasi.empty() && sonrasi[0] != ':') return "invalid port " + Tirnakla(sonrasi) + " after host";
    if (auto sebep = portAyir(sonrasi, u.port)) return sebep;
    std::string_view adres = s.substr(1, kapa - 1);
    std::string_view bolge;
    // The zone keeps its "%25" prefix, so decoding gives "%" plus the zone name, which is then
    // appended to the address. A bare "%25" is an empty zone and is refused.
    if (const std::size_t yuzde = adres.find("%25"); yuzde != std::string_view::npos) {
      bolge = adres.substr(yuzde);
      adres = adres.substr(0, yuzde);
      if (bolge.size() == 3) return "invalid IPv6 zone " + Tirnakla(bolge);
    }
    if (!ipv6(adres)) return "invalid IP-literal " + Tirnakla(s.substr(0, kapa + 1));
    std::string cozulmus;
    if (auto sebep = escapeCoz(bolge, Bolum::kBolge, cozulmus)) return sebep;
    u.host = std::string(adres) + cozulmus;
    return std::nullopt;
  }
  std::string_view ad = s;
  // The last ':' splits off the port, so "a:b" is refused for its port "b".
  if (const std::size_t iki = s.rfind(':'); iki != std::string_view::npos) {
    if (auto sebep = portAyir(s.substr(iki), u.port)) return sebep;
    ad = s.substr(0, iki);
  }
  return escapeCoz(ad, Bolum::kHost, u.host);
}

Sebep yetkiCoz(std::string_view yetki, Url& u) {
  // The last '@' ends the userinfo, so an '@' inside the userinfo is accepted.
  const std::size_t et = yetki.rfind('@');
  if (et != std::string_view::npos) {
    const std::string_view kullanici = yetki.substr(0, et);
    for (char c : kullanici) {
      if (!ayrilmamis(c) && !altAyirici(c) && c != ':' && c != '%' && c != '@') {
        return std::string("net/url: invalid userinfo");
      }
    }
    std::string cozulmus;
    // The decoded userinfo only proves the escapes are well formed; u.kullanici stores the text as
    // written.
    if (auto sebep = escapeCoz(kullanici, Bolum::kKullanici, cozulmus)) return sebep;
    u.kullanici = std::string(kullanici);
    yetki.remove_prefix(et + 1);
  }
  return hostCoz(yetki, u);
}

// A scheme is a letter followed by letters, digits, "+", "-" or "."; anything else before the
// first ":" means the text has no scheme.
Sebep semaAyir(std::string_view& kalan, std::string& sema) {
  for (std::size_t i = 0; i < kalan.size(); ++i) {
    const char c = kalan[i];
    if (harf(c)) continue;
    if (rakam(c) || c == '+' || c == '-' || c == '.') {
      // A digit or sign in the first position means there is no scheme; the text is left whole.
      if (i == 0) return std::nullopt;
      continue;
    }
    if (c == ':') {
      // ":x" has an empty scheme and is an error, not schemeless text.
      if (i == 0) return std::string("missing protocol scheme");
      sema.assign(kalan.substr(0, i));
      for (char& h : sema) {
        if (h >= 'A' && h <= 'Z') h = static_cast<char>(h - 'A' + 'a');
      }
      kalan.remove_prefix(i + 1);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

Sebep coz(std::string_view kalan, Url& u) {
  for (char c : kalan) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return std::string("net/url: invalid control character in URL");
    }
  }
  if (auto sebep = semaAyir(kalan, u.sema)) return sebep;
  // The query is cut at the first '?' and stored undecoded, before any path or authority split.
  if (const std::size_t soru = kalan.find('?'); soru != std::string_view::npos) {
    u.sorgu.assign(kalan.substr(soru + 1));
    kalan = kalan.substr(0, soru);
  }
  if (kalan.empty() || kalan[0] != '/') {
    if (!u.sema.empty()) {
      // With a scheme and no leading '/', the rest is opaque: "mailto:a@b" stores "a@b".
      u.opak.assign(kalan);
      return std::nullopt;
    }
    // "1.2.3.4:80" would otherwise read as a path whose first segment looks like a scheme.
    if (kalan.substr(0, kalan.find('/')).find(':') != std::string_view::npos) {
      return std::string("first path segment in URL cannot contain colon");
    }
  }
  // "//" opens an authority when there is a scheme. Without a scheme, "///" is read as a path
  // instead.
  if (kalan.substr(0, 2) == "//" && (!u.sema.empty() || kalan.substr(0, 3) != "///")) {
    kalan.remove_prefix(2);
    const std::size_t bolu = kalan.find('/');
    u.yetkiVar = true;
    if (auto sebep = yetkiCoz(kalan.substr(0, bolu), u)) return sebep;
    // The path keeps its leading '/'; an authority with no '/' after it leaves the path empty.
    kalan = bolu == std::string_view::npos ? std::string_view() : kalan.substr(bolu);
  }
  return escapeCoz(kalan, Bolum::kYol, u.yol);
}

}  // namespace

Beklenen<Url> UrlCoz(std::string_view metin) {
  // The fragment is split at the first '#' before anything else is parsed, so a '#' inside a query
  // ends the query.
  const std::size_t diyez = metin.find('#');
  const std::string_view govde = metin.substr(0, diyez);
  Url u;
  if (auto sebep = coz(govde, u)) return Hata::Yeni("parse " + Tirnakla(govde) + ": " + *sebep);
  if (diyez != std::string_view::npos) {
    // A fragment error quotes the whole text, while a body error quotes only the part before '#'.
    if (auto sebep = escapeCoz(metin.substr(diyez + 1), Bolum::kParca, u.parca)) {
      return Hata::Yeni("parse " + Tirnakla(metin) + ": " + *sebep);
    }
  }
  return u;
}

}  // namespace yorvel::protokol
