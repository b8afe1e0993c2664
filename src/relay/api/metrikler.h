// The relay's figures in the Prometheus text format (version 0.0.4), for GET /metrikler.
#pragma once

#include <string>

#include "relay/ag/ws_sunucu.h"
#include "relay/cekirdek/olcum.h"

namespace yorvel::relay {

inline constexpr const char* kMetrikTuru = "text/plain; version=0.0.4; charset=utf-8";

std::string MetrikMetni(const RelayOlcumleri& relay, const WsDurumu& sunucu);

}  // namespace yorvel::relay
