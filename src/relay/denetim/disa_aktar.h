// Exports of the audit log: CSV (RFC 4180) and JSON Lines, of the records a filter matches.
//
// CSV columns: sira,zaman,operator,adres,eylem,konu,cihaz,ayrintilar,onceki,ozet, one header line, CRLF
// line ends; `ayrintilar` holds the details as one JSON object. A cell that a spreadsheet would run as a
// formula (starting with =, +, -, @, tab or carriage return) is written with a leading apostrophe, so an
// export opened in a spreadsheet shows the text and runs nothing; CSV is for reading, JSONL for
// re-checking the digests.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "relay/denetim/depo.h"
#include "relay/denetim/kayit.h"

namespace yorvel::relay::denetim {

enum class Bicim { csv, jsonl };

// "csv" or "jsonl"; anything else is an error.
Beklenen<Bicim> BicimCoz(std::string_view metin);

// Receives the export piece by piece; an error stops it.
using Yazici = std::function<Hata(std::string_view)>;

std::string CsvBasligi();
// One record as a CSV line (with its CRLF) or as a JSON object line (with its LF).
std::string CsvSatiri(const DenetimKaydi& kayit);
std::string JsonSatiri(const DenetimKaydi& kayit);
// One CSV cell: neutralised when it would be a formula, quoted when it holds a comma, quote, CR or LF.
std::string CsvHucresi(std::string_view metin);

// The records of `depo` matching `suzgec`, in order, in `bicim` (CSV with its header).
Hata DisaAktar(const DenetimDeposu& depo, const DenetimSuzgeci& suzgec, Bicim bicim, const Yazici& yaz);

}  // namespace yorvel::relay::denetim
