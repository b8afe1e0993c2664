// An RFC 3986 reference parser with the results the relay address rules rely on.
#pragma once

#include <string>
#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::protokol {

struct Url {
  std::string sema;       // lower-cased; empty when there is none
  std::string opak;       // the rest after "scheme:" when there is no "//" authority
  std::string kullanici;  // user information, as written
  std::string host;       // without brackets of an IPv6 literal, as written (not lower-cased)
  std::string port;
  std::string yol;
  std::string sorgu;
  std::string parca;
  bool yetkiVar = false;  // "//" authority present
};

// Errors read like "parse \"%s\": ...", as a URL parser's error would.
Beklenen<Url> UrlCoz(std::string_view metin);

}  // namespace yorvel::protokol
