// What both databases keep the same way: a device's capabilities and an audit record's details as
// JSON, read back leniently, and an audit record made from its row.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/denetim/kayit.h"
#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::relay {

std::string yeteneklerMetni(const std::vector<std::string>& y);
// None when the text is not a JSON array; members that are not texts are skipped.
std::optional<std::vector<std::string>> yeteneklerCoz(const std::string& metin);

std::string ayrintiMetni(const std::map<std::string, std::string>& a);
// False when the text is not a JSON object; a member that is not a text reads as "?".
bool ayrintiCoz(const std::string& metin, std::map<std::string, std::string>& a);

// A session's command names as a JSON array, and back (a text that is not one reads as none).
std::string komutlarMetni(const std::vector<std::string>& komutlar);
std::vector<std::string> komutListesi(const std::string& json);
// Command identifiers are counted per process, session identifiers are random: the row of a
// command is keyed by both, so that a restarted relay's "k1" is a row of its own.
std::string komutAnahtari(std::string_view oturum, std::string_view komut);
// A page cursor of the history: a row number above zero; empty is 0 (from the newest).
Beklenen<std::int64_t> imlecCoz(const std::string& imlec);
// A screenshot's SHA-256 as the history names it: 64 lower-case hex digits.
bool ekranOzetiMi(const std::string& m);

struct CozulmusEkran {
  std::string png;
  std::string ozet;  // SHA-256 of png, lower-case hex
};
// A result's screenshot (base64, as it came) decoded and named by its digest.
Beklenen<CozulmusEkran> ekranCoz(const std::string& veriB64);

// The columns of an audit row, in the table's order.
struct DenetimSatiri {
  std::int64_t sira = 0, zaman = 0;  // zaman in microseconds
  std::string operatorAdi, adres, eylem, konu, cihaz, ayrintilar;
  Baytlar onceki, ozet;
};
// A row whose columns do not fit a record (a digest of the wrong size, details that are not a JSON
// object of texts) is read as far as it goes, so that verification names it broken.
denetim::DenetimKaydi denetimKaydi(const DenetimSatiri& s);

}  // namespace yorvel::relay
