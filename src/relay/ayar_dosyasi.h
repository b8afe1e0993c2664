// The configuration file of vori-relay (`--ayar DOSYA`): one `anahtar = değer` per line, where the
// key is a flag's name without its dashes; empty lines and lines whose first non-blank character is
// `#` are ignored. Every flag of the command line can be set there; a flag given on the command line
// replaces what the file says for it (all of the file's values, for a repeatable flag).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "relay/ayarlar.h"
#include "temel/beklenen.h"

namespace yorvel::relay {

// The flag that names the file, and the one the packaged service passes.
inline constexpr std::string_view kAyarBayragi = "ayar";
inline constexpr std::string_view kPaketAyarDosyasi = "/etc/vori-relay/vori-relay.conf";

// The command line merged with the file's text `metin` (read from `dosyaAdi`, which only names it in
// errors) into the settings. An error names the file and the line: unknown key, missing `=` or
// value, a value the flag refuses, a key given twice (but `host`).
Beklenen<SunucuAyarlari> AyarlariMetinleOku(const std::vector<std::string>& argumanlar,
                                            std::string_view dosyaAdi, std::string_view metin,
                                            const char* ev, const char* xdg);

// The command line of vori-relay: with `--ayar DOSYA` the file is read and merged as above (a file
// that cannot be read is an error); without it this is AyarlariOku.
Beklenen<SunucuAyarlari> AyarlariDosyaylaOku(const std::vector<std::string>& argumanlar, const char* ev,
                                             const char* xdg);

}  // namespace yorvel::relay
