/*
 * Writes the command catalogue as one JSON text for the console. Each command comes from
 * protokol::KomutKatalogu with its name, description, whether it changes the device, and the rules
 * of its parameters from the local table. Parameters are matched to commands by name, so a table
 * row whose command is not in the catalogue is never written and a command with no rows gets an
 * empty list. The install catalogue lists the keys of kPaketler that protokol::PaketBul finds and
 * skips the rest.
 */
#include "relay/api/katalog_json.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "protokol/katalog.h"
#include "relay/api/istek_cevap.h"

namespace yorvel::relay {
namespace {

// The same rules protokol::KomutParametreDogrula applies, in a form a page can apply.
struct Parametre {
  std::string_view komut, ad, tur;
  bool zorunlu;
  // An empty desen or icermez is not written to the output at all.
  std::string_view desen = {}, icermez = {};
  // enAz and enCok are written only for "tamsayi"; the rows of other kinds leave them at zero.
  std::int64_t enAz = 0, enCok = 0;
  std::vector<std::string_view> secenekler = {};
};

// Whole-text pattern for host names: 1 to 253 characters among lowercase letters, digits, '.' and
// '-'.
constexpr std::string_view kHost = "^[a-z0-9.-]{1,253}$";

const std::vector<Parametre>& parametreler() {
  // Built once on the first call; within a command, the order of its rows here is the order of its
  // parameters in the output.
  static const std::vector<Parametre> p = {
      {"ag_tani", "hedef", "metin", true, kHost, ".."},
      {"ag_tani", "port", "tamsayi", true, {}, {}, 1, 65535},
      {"program_kur", "paket", "kurulum", true},
      {"ag_surucu_esle", "harf", "metin", true, "^[D-Z]$"},
      {"ag_surucu_esle", "yol", "metin", true, R"(^\\\\[A-Za-z0-9.-]{1,63}\\[A-Za-z0-9_$.-]{1,80}$)", ".."},
      {"ag_surucu_esle", "kalici", "mantik", false},
      {"ekran_goruntusu", "ekran", "secim", false, {}, {}, 0, 0, {"birincil", "tum"}},
      {"web_erisim_tani", "hedef", "metin", true, kHost, ".."},
      {"web_erisim_tani", "port", "tamsayi", false, {}, {}, 1, 65535},
      {"web_erisim_tani", "yol", "metin", false, "^/[A-Za-z0-9/_.~-]{0,120}$"},
      {"proxy_hosts_tani", "hedef", "metin", false, kHost, ".."},
  };
  return p;
}

// The install catalogue's keys, in the order the console offers them.
constexpr std::string_view kPaketler[] = {"winscp", "sumatrapdf"};

void parametreYaz(Yazici& w, const Parametre& p) {
  w.StartObject();
  metin(w, "ad", p.ad);
  // The install catalogue is a choice among its keys.
  metin(w, "tur", p.tur == "kurulum" ? "secim" : p.tur);
  w.Key("zorunlu");
  w.Bool(p.zorunlu);
  if (!p.desen.empty()) metin(w, "desen", p.desen);
  if (!p.icermez.empty()) metin(w, "icermez", p.icermez);
  if (p.tur == "tamsayi") {
    w.Key("en_az");
    w.Int64(p.enAz);
    w.Key("en_cok");
    w.Int64(p.enCok);
  }
  // A "kurulum" parameter lists the keys of kPaketler first and then its own secenekler, which its
  // table row leaves empty.
  if (p.tur == "secim" || p.tur == "kurulum") {
    w.Key("secenekler");
    w.StartArray();
    if (p.tur == "kurulum") {
      for (std::string_view k : kPaketler) w.String(k.data(), static_cast<rapidjson::SizeType>(k.size()));
    }
    for (std::string_view s : p.secenekler) w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    w.EndArray();
  }
  w.EndObject();
}

}  // namespace

std::string KatalogJson() {
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  w.Key("komutlar");
  w.StartArray();
  // The command list follows the catalogue's order, not the table's.
  for (const protokol::KomutTanimi& k : protokol::KomutKatalogu()) {
    w.StartObject();
    metin(w, "ad", k.ad);
    metin(w, "aciklama", k.aciklama);
    w.Key("degistirir");
    w.Bool(protokol::KomutDegistirir(k.ad));
    w.Key("parametreler");
    w.StartArray();
    for (const Parametre& p : parametreler()) {
      // The whole table is scanned for every command, so a command's parameters come out in table
      // order.
      if (p.komut == k.ad) parametreYaz(w, p);
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("kurulum_katalogu");
  w.StartArray();
  for (std::string_view anahtar : kPaketler) {
    auto paket = protokol::PaketBul(anahtar);
    // A key PaketBul does not know is left out rather than failing the whole catalogue.
    if (!paket) continue;
    w.StartObject();
    metin(w, "anahtar", anahtar);
    metin(w, "ad", paket->Ad);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  // Building the string from the size copies the buffer's exact length.
  return {b.GetString(), b.GetSize()};
}

}  // namespace yorvel::relay
