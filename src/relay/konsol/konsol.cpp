/*
 * Serves the console's embedded files: it looks a request path up in the table from gomulu.h and
 * pairs the bytes found with a media type chosen by file suffix. It also supplies the fixed
 * security headers. The views it returns point into the embedded data and string literals, so they
 * stay valid for the life of the program.
 */
#include "relay/konsol/konsol.h"

#include "gomulu.h"

namespace yorvel::relay::konsol {
namespace {

std::string_view turu(std::string_view ad) {
  const auto biter = [&](std::string_view son) {
    // Case-sensitive suffix match on the name; any other ending is served as
    // application/octet-stream.
    return ad.size() >= son.size() && ad.substr(ad.size() - son.size()) == son;
  };
  if (biter(".html")) return "text/html; charset=utf-8";
  if (biter(".js")) return "text/javascript; charset=utf-8";
  if (biter(".css")) return "text/css; charset=utf-8";
  if (biter(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace

std::optional<Dosya> DosyaBul(std::string_view yol) {
  // The root and /index.html both name the page.
  if (yol == "/" || yol == "/index.html") yol = "/index.html";
  // A path must start with '/' and name something after it; the rest is compared exactly against
  // the embedded names, with no normalisation of the path.
  if (yol.size() < 2 || yol[0] != '/') return std::nullopt;
  const std::string_view ad = yol.substr(1);
  for (std::size_t i = 0; i < kGomuluSayisi; ++i) {
    const GomuluDosya& d = kGomuluDosyalar[i];
    if (ad == d.ad) return Dosya{{reinterpret_cast<const char*>(d.bayt), d.boyut}, turu(ad)};
  }
  return std::nullopt;
}

const std::vector<std::pair<std::string_view, std::string_view>>& GuvenlikBasliklari() {
  // Built on the first call and shared afterwards; the views refer to literals.
  static const std::vector<std::pair<std::string_view, std::string_view>> b = {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
       "form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
      {"X-Frame-Options", "DENY"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
  };
  return b;
}

}  // namespace yorvel::relay::konsol
