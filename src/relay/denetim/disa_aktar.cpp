/*
 * Turns audit records into CSV or JSON Lines text. DisaAktar writes the CSV header when needed,
 * then has the store's Suz walk the matching records in order. Each record is validated, formatted
 * as one line and handed to the writer callback, and the first error from validation or the writer
 * stops the export and is returned.
 */
#include "relay/denetim/disa_aktar.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace yorvel::relay::denetim {

namespace {

using JsonYazici = rapidjson::Writer<rapidjson::StringBuffer>;

void metin(JsonYazici& w, const std::string& s) {
  w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}

// The details become one JSON object, with names and values as strings, in the map's order.
void ayrintilar(JsonYazici& w, const DenetimKaydi& k) {
  w.StartObject();
  for (const auto& [ad, deger] : k.ayrintilar) {
    metin(w, ad);
    metin(w, deger);
  }
  w.EndObject();
}

std::string ayrintiMetni(const DenetimKaydi& k) {
  rapidjson::StringBuffer tampon;
  JsonYazici w(tampon);
  ayrintilar(w, k);
  return std::string(tampon.GetString(), tampon.GetSize());
}

}  // namespace

Beklenen<Bicim> BicimCoz(std::string_view m) {
  if (m == "csv") return Bicim::csv;
  if (m == "jsonl") return Bicim::jsonl;
  return Hata::Yeni("bilinmeyen biçim: \"" + std::string(m) + "\" (csv ya da jsonl)");
}

std::string CsvHucresi(std::string_view m) {
  std::string hucre;
  // A cell that starts like a formula gets a leading apostrophe, so "-5" is written as "'-5".
  if (!m.empty() && (m[0] == '=' || m[0] == '+' || m[0] == '-' || m[0] == '@' || m[0] == '\t' || m[0] == '\r')) {
    hucre.push_back('\'');
  }
  hucre += m;
  // Quoting comes after the apostrophe is added, and inner quotes are doubled. For example,
  // =A1,"x" becomes "'=A1,""x""".
  if (hucre.find_first_of(",\"\r\n") == std::string::npos) return hucre;
  std::string tirnakli = "\"";
  for (char c : hucre) {
    if (c == '"') tirnakli.push_back('"');
    tirnakli.push_back(c);
  }
  tirnakli.push_back('"');
  return tirnakli;
}

std::string CsvBasligi() { return "sira,zaman,operator,adres,eylem,konu,cihaz,ayrintilar,onceki,ozet\r\n"; }

std::string CsvSatiri(const DenetimKaydi& k) {
  // The number and the timestamp are written without CsvHucresi: they hold digits, dashes, colons,
  // a dot, T and Z, never a comma or a quote.
  std::string s = std::to_string(k.sira) + "," + ZamanMetni(k.zaman);
  for (const std::string& m : {k.operatorAdi, k.adres, k.eylem, k.konu, k.cihaz, ayrintiMetni(k)}) {
    s += ",";
    s += CsvHucresi(m);
  }
  // The digests are written as hex text, which needs no quoting.
  s += "," + OzetMetni(k.onceki) + "," + OzetMetni(k.ozet) + "\r\n";
  return s;
}

std::string JsonSatiri(const DenetimKaydi& k) {
  rapidjson::StringBuffer tampon;
  JsonYazici w(tampon);
  w.StartObject();
  w.Key("sira");
  w.Uint64(k.sira);
  w.Key("zaman");
  metin(w, ZamanMetni(k.zaman));
  w.Key("operator");
  metin(w, k.operatorAdi);
  w.Key("adres");
  metin(w, k.adres);
  w.Key("eylem");
  metin(w, k.eylem);
  w.Key("konu");
  metin(w, k.konu);
  w.Key("cihaz");
  metin(w, k.cihaz);
  w.Key("ayrintilar");
  ayrintilar(w, k);
  w.Key("onceki");
  metin(w, OzetMetni(k.onceki));
  w.Key("ozet");
  metin(w, OzetMetni(k.ozet));
  w.EndObject();
  return std::string(tampon.GetString(), tampon.GetSize()) + "\n";
}

Hata DisaAktar(const DenetimDeposu& depo, const DenetimSuzgeci& suzgec, Bicim bicim, const Yazici& yaz) {
  if (bicim == Bicim::csv) {
    // The header is written even when no record matches, so an empty CSV export still has its
    // column line.
    if (Hata h = yaz(CsvBasligi())) return h;
  }
  return depo.Suz(suzgec, [&](const DenetimKaydi& k) -> Hata {
    // Records reach the store through DenetimGunlugu, which refuses text that is not UTF-8; one that
    // got in some other way is refused here rather than written half-escaped.
    if (Hata h = KayitGecerli(k)) return Hata::Sar("kayıt " + std::to_string(k.sira) + " dışa aktarılamadı: ", h);
    return yaz(bicim == Bicim::csv ? CsvSatiri(k) : JsonSatiri(k));
  });
}

}  // namespace yorvel::relay::denetim
