// The operator's web console as the relay serves it: its files, embedded in the program at build
// time, by the path a browser asks for ("/" is the page itself), each with its media type and the
// headers every console response carries (a strict Content-Security-Policy: scripts and styles only
// from the relay's own files, no inline code, no framing, nothing sent elsewhere).
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace yorvel::relay::konsol {

struct Dosya {
  std::string_view icerik;
  std::string_view tur;  // Content-Type
};

// The file for a GET of `yol` (without the query), or none: the caller answers 404.
std::optional<Dosya> DosyaBul(std::string_view yol);

// The security headers of every console response (and of its 404).
const std::vector<std::pair<std::string_view, std::string_view>>& GuvenlikBasliklari();

}  // namespace yorvel::relay::konsol
