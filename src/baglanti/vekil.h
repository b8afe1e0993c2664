// Choosing and speaking to an HTTP proxy the way the platform's HTTP clients do: the standard
// proxy variables (HTTPS_PROXY/https_proxy, NO_PROXY/no_proxy) and an HTTP CONNECT tunnel, with
// credentials from the proxy address sent as Basic.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::baglanti {

struct Vekil {
  std::string host;  // without brackets
  std::string port;
  std::string yetki;  // "Basic ..." or empty
  std::string kullanici, parola;  // the credentials of `yetki`, decoded
};

// Reads an environment variable; empty when unset.
using OrtamOku = std::function<std::string(const char*)>;

// The proxy to use for a TLS connection to host:port, or none. An unusable proxy address is an
// error (never a silent direct connection).
Beklenen<std::optional<Vekil>> VekilSec(std::string_view host, std::string_view port, const OrtamOku& ortam);

// Whether NO_PROXY (a comma-separated list) exempts host:port.
bool VekilsizMi(std::string_view host, std::string_view port, std::string_view noProxy);

// The CONNECT request for host:port through `vekil`.
std::string ConnectIstegi(const Vekil& vekil, std::string_view host, std::string_view port);

// Judges the proxy's answer header (up to the empty line): no error for a 2xx status.
Hata ConnectCevabi(std::string_view baslik);

}  // namespace yorvel::baglanti
