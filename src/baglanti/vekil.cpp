/*
 * Decides from the proxy environment variables whether a host:port is reached directly or through
 * an HTTP proxy, and on which terms. It then writes the CONNECT request and judges the proxy's
 * answer. VekilSec reads the upper-case variable first and the lower-case one second, and lets
 * VekilsizMi test the exemption list. It then parses the address into a Vekil, whose Basic
 * credentials are percent-decoded from the URL's user part. ConnectIstegi builds the request from
 * that Vekil, and ConnectCevabi judges the header that comes back.
 */
#include "baglanti/vekil.h"

#include <algorithm>
#include <cctype>

#include "protokol/base64.h"
#include "protokol/url.h"

namespace yorvel::baglanti {
namespace {

std::string kucuk(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string_view kirp(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int onaltilik(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes in the proxy URL's user part; a '%' not followed by two hex digits stays as
// it is, e.g. "a%3Ab" gives "a:b" while "50%zz" is kept.
std::string yuzdeCoz(std::string_view s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && onaltilik(s[i + 1]) >= 0 && onaltilik(s[i + 2]) >= 0) {
      r.push_back(static_cast<char>(onaltilik(s[i + 1]) * 16 + onaltilik(s[i + 2])));
      i += 2;
    } else {
      r.push_back(s[i]);
    }
  }
  return r;
}

}  // namespace

bool VekilsizMi(std::string_view host, std::string_view port, std::string_view noProxy) {
  const std::string h = kucuk(host);
  while (!noProxy.empty()) {
    size_t virgul = noProxy.find(',');
    std::string_view oge = kirp(noProxy.substr(0, virgul));
    noProxy = virgul == std::string_view::npos ? std::string_view{} : noProxy.substr(virgul + 1);
    if (oge.empty()) continue;
    if (oge == "*") return true;
    std::string e = kucuk(oge);
    // An entry may name a port: "host:port" (IPv6 literals in brackets).
    std::string eport;
    // A bracketed entry such as "[::1]:8443" gives e "::1" and port "8443"; an unbracketed entry
    // with more than one colon is a bare IPv6 address and names no port.
    if (!e.empty() && e.front() == '[') {
      size_t kapa = e.find(']');
      if (kapa != std::string::npos) {
        if (kapa + 1 < e.size() && e[kapa + 1] == ':') eport = e.substr(kapa + 2);
        e = e.substr(1, kapa - 1);
      }
    } else if (std::count(e.begin(), e.end(), ':') == 1) {
      size_t ik = e.find(':');
      eport = e.substr(ik + 1);
      e = e.substr(0, ik);
    }
    // An entry with a port applies only to that exact port text: "example.com:443" does not exempt
    // example.com:8443.
    if (!eport.empty() && eport != port) continue;
    // Dropping a leading "*" and then "." makes "*.example.com", ".example.com" and "example.com"
    // behave alike, matching the host itself and its subdomains; an entry left empty matches
    // nothing.
    if (!e.empty() && e.front() == '*') e.erase(0, 1);
    if (!e.empty() && e.front() == '.') e.erase(0, 1);
    if (e.empty()) continue;
    if (h == e) return true;
    // A suffix match must fall on a label boundary: with e "example.com", "api.example.com" is
    // exempt but "badexample.com" is not.
    if (h.size() > e.size() && h.compare(h.size() - e.size(), e.size(), e) == 0 &&
        h[h.size() - e.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

Beklenen<std::optional<Vekil>> VekilSec(std::string_view host, std::string_view port, const OrtamOku& ortam) {
  std::string adres = ortam("HTTPS_PROXY");
  if (adres.empty()) adres = ortam("https_proxy");
  if (adres.empty()) return std::optional<Vekil>();
  std::string muaf = ortam("NO_PROXY");
  if (muaf.empty()) muaf = ortam("no_proxy");
  if (VekilsizMi(host, port, muaf)) return std::optional<Vekil>();

  // A bare "host:port" means an HTTP proxy.
  std::string metin = adres.find("://") == std::string::npos ? "http://" + adres : adres;
  auto url = protokol::UrlCoz(metin);
  if (!url) return Hata::Sar("baglanti: vekil adresi geçersiz: ", url.hata());
  if (url->sema != "http") {
    return Hata::Yeni("baglanti: vekil adresi desteklenmiyor (yalnız http://): " + url->sema);
  }
  if (url->host.empty()) return Hata::Yeni("baglanti: vekil adresinde host yok");
  Vekil v{url->host, url->port.empty() ? "80" : url->port, "", "", ""};
  if (!url->kullanici.empty()) {
    std::string kimlik = yuzdeCoz(url->kullanici);
    // Without a colon the whole user part is the user name and the password is empty; "user"
    // becomes "user:" before encoding, so the Basic token always carries the colon.
    if (kimlik.find(':') == std::string::npos) kimlik += ':';
    v.kullanici = kimlik.substr(0, kimlik.find(':'));
    v.parola = kimlik.substr(kimlik.find(':') + 1);
    v.yetki = "Basic " + protokol::Base64Kodla(
                             BaytGorunum(reinterpret_cast<const std::uint8_t*>(kimlik.data()), kimlik.size()));
  }
  return std::optional<Vekil>(std::move(v));
}

std::string ConnectIstegi(const Vekil& vekil, std::string_view host, std::string_view port) {
  // A host containing a colon is an IPv6 literal and is bracketed, e.g. ::1 and 443 give
  // "[::1]:443" in both the request line and Host.
  std::string hedef = host.find(':') != std::string_view::npos ? "[" + std::string(host) + "]" : std::string(host);
  hedef += ":" + std::string(port);
  std::string s = "CONNECT " + hedef + " HTTP/1.1\r\nHost: " + hedef + "\r\n";
  if (!vekil.yetki.empty()) s += "Proxy-Authorization: " + vekil.yetki + "\r\n";
  s += "\r\n";
  return s;
}

Hata ConnectCevabi(std::string_view baslik) {
  std::string_view ilk = baslik.substr(0, baslik.find("\r\n"));
  // "HTTP/1.1 200 Connection established"
  size_t bosluk = ilk.find(' ');
  // The size test guarantees three characters after the first space, so the status code taken next
  // always has three to inspect.
  if (ilk.substr(0, 5) != "HTTP/" || bosluk == std::string_view::npos || ilk.size() < bosluk + 4) {
    return Hata::Yeni("baglanti: vekil sunucu cevabı anlaşılamadı");
  }
  std::string_view kod = ilk.substr(bosluk + 1, 3);
  // Only the status line counts: "HTTP/1.1 200 Connection established" passes, while "HTTP/1.1 407
  // Proxy Authentication Required" becomes an error quoting "407 Proxy Authentication Required".
  if (kod[0] == '2' && std::isdigit(static_cast<unsigned char>(kod[1])) &&
      std::isdigit(static_cast<unsigned char>(kod[2]))) {
    return {};
  }
  return Hata::Yeni("baglanti: vekil sunucu tüneli reddetti: " + std::string(ilk.substr(bosluk + 1)));
}

}  // namespace yorvel::baglanti
