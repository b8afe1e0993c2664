// vori-operator: the operator's command line for a running vori-relay. It finds the API address in
// the relay's data folder (--veri) unless --api is given, and its token in --jeton-dosya, else in
// VORI_JETON, else (the development road) in the data folder. A token is never taken from the
// command line, where every user of the machine can read it.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "relay/ayarlar.h"
#include "relay/api/jeton.h"
#include "relay/cekirdek/json.h"
#include "relay/api/operator_istemci.h"
#include "temel/cikti.h"

namespace {

using namespace yorvel;
using namespace yorvel::relay;

// Printed for --help and after every usage error; the command list matches the one main dispatches
// on.
const char* kKullanim =
    "kullanım: vori-operator [--veri KLASÖR] [--api https://HOST:PORT] [--jeton-dosya DOSYA] [--ca DOSYA] KOMUT ...\n"
    "  jeton: --jeton-dosya (yalnız sahibi okuyabilmeli), yoksa VORI_JETON, yoksa veri klasörünün jetonu\n"
    "  --ca: relay'in sertifikasını imzalayan CA (PEM); verilmezse sistemin güvendikleri\n"
    "  cihazlar                                   bağlı cihazlar\n"
    "  istek KOD|TAKMA_AD --metin METİN --komutlar a,b [--sure 60]\n"
    "                                             oturum isteği gönderir, oturum kimliğini yazar\n"
    "  komut OTURUM AD [--parametre JSON]         kabul edilmiş oturuma komut gönderir\n"
    "  kapat OTURUM                               oturumu kapatır\n"
    "  izle [--sonra N] [--klasor KLASÖR]         olayları geldikçe yazar (ekran görüntüleri PNG olarak kaydedilir;\n"
    "                                             relay'in tamponundan düşenler \"kayip_olaylar sayi=N\" satırıyla)\n"
    "  gecmis KOD [--sinir N] [--imlec C]         cihazın oturumları, en yenisi önce\n"
    "  oturum OTURUM                              bir oturum: istek, karar, komutlar, sonuçlar\n"
    "  denetim [--cihaz KOD] [--operator AD] [--sonra ZAMAN] [--once ZAMAN] [--csv]\n"
    "                                             denetim kayıtları (ZAMAN: 2026-12-17 ya da 2026-12-17T09:30:00Z)\n";

// Each result line goes to standard output with its newline.
void satir(const std::string& s) { AkisaYaz(Akis::Cikti, s + "\n"); }
// Errors go to standard error, prefixed with the program's name. The returned value becomes the
// exit status: 1 for failures from the relay or the system, 2 for usage mistakes.
int hata(const std::string& s, int kod = 1) {
  AkisaYaz(Akis::HataAkisi, "vori-operator: " + s + "\n");
  return kod;
}

// konum holds the positional words in order, the command name first. bayrak holds flags by name
// without their dashes, and a repeated flag keeps its last value.
struct Komut {
  std::vector<std::string> konum;
  std::map<std::string, std::string> bayrak;
};

// Returns s as a quoted, escaped JSON string, so user text can be spliced into request bodies
// built by concatenation.
std::string jsonMetni(const std::string& s) {
  rapidjson::StringBuffer b;
  rapidjson::Writer<rapidjson::StringBuffer> w(b);
  w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
  return b.GetString();
}

// The answer's body when it is a success, otherwise the error line's text.
Beklenen<rapidjson::Document> cagir(const ApiIstemcisi& api, const char* yontem, const std::string& yol,
                                    std::string govde = {}) {
  // A transport failure passes through unchanged. Any answer whose body is not a JSON object is an
  // error naming its HTTP status, whatever that status is. A non-200 object yields its "hata"
  // text, or "?" when it has none.
  auto y = api.Iste(yontem, yol, std::move(govde));
  if (!y) return y.hata();
  rapidjson::Document d;
  if (Hata h = JsonOku(y->govde, d); h || !d.IsObject()) {
    return Hata::Yeni("relay beklenmeyen yanıt verdi (HTTP " + std::to_string(y->durum) + ")");
  }
  if (y->durum != 200) {
    const rapidjson::Value* m = Uye(d, "hata");
    std::string neden = m != nullptr && m->IsString() ? m->GetString() : "?";
    return Hata::Yeni(neden + " (HTTP " + std::to_string(y->durum) + ")");
  }
  return d;
}

// Missing or non-string members read as empty, which callers treat as absent.
std::string alan(const rapidjson::Value& v, const char* ad) {
  const rapidjson::Value* u = Uye(v, ad);
  return u != nullptr && u->IsString() ? u->GetString() : "";
}

// The member `ad` of `v`, or an empty value of the given kind when it is missing or of another kind.
const rapidjson::Value& uye(const rapidjson::Value& v, const char* ad, rapidjson::Type tur) {
  // These are statics, so the returned reference stays valid after the call. Asking for an array
  // yields an empty array that can be iterated; asking for any other type yields a null.
  static const rapidjson::Value bosDizi(rapidjson::kArrayType);
  static const rapidjson::Value bos;
  const rapidjson::Value* u = Uye(v, ad);
  if (u != nullptr && u->GetType() == tur) return *u;
  return tur == rapidjson::kArrayType ? bosDizi : bos;
}

int cihazlar(const ApiIstemcisi& api) {
  auto d = cagir(api, "GET", "/v1/cihazlar");
  if (!d) return hata(d.hata().Metin());
  const auto& liste = uye(*d, "cihazlar", rapidjson::kArrayType);
  // An empty or missing list gives a single explanatory line and exit status 0.
  if (liste.Empty()) {
    satir("bağlı cihaz yok");
    return 0;
  }
  for (const auto& c : liste.GetArray()) {
    std::string yetenekler;
    for (const auto& y : uye(c, "yetenekler", rapidjson::kArrayType).GetArray()) {
      if (y.IsString()) yetenekler += (yetenekler.empty() ? "" : ",") + std::string(y.GetString());
    }
    std::string s = alan(c, "kod");
    // Text fields are shown only when non-empty, each as key=value through AnahtarDeger; the
    // yetenekler are joined with commas.
    for (const char* k : {"takma_ad", "ad", "platform", "surum", "baglandi", "oturum", "bekleyen"}) {
      if (!alan(c, k).empty()) s += " " + AnahtarDeger(k, alan(c, k));
    }
    // Asking for kTrueType turns a false or missing ui into the null value, so only a JSON true
    // prints true.
    s += " " + AnahtarDeger("ui", uye(c, "ui", rapidjson::kTrueType).IsTrue() ? "true" : "false");
    s += " " + AnahtarDeger("yetenekler", yetenekler);
    satir(s);
  }
  return 0;
}

int istek(const ApiIstemcisi& api, const Komut& k) {
  if (k.konum.size() != 2) return hata("istek bir kod ya da takma ad ister", 2);
  auto metin = k.bayrak.find("metin");
  auto komutlar = k.bayrak.find("komutlar");
  if (metin == k.bayrak.end() || komutlar == k.bayrak.end()) return hata("istek --metin ve --komutlar ister", 2);
  std::string liste;
  std::string_view kalan = komutlar->second;
  // Splits on commas and skips empty pieces: "a,,b," gives ["a","b"].
  while (!kalan.empty()) {
    std::string_view ad = kalan.substr(0, kalan.find(','));
    kalan.remove_prefix(std::min(kalan.size(), ad.size() + 1));
    if (!ad.empty()) liste += (liste.empty() ? "" : ",") + jsonMetni(std::string(ad));
  }
  std::string sure = "60";
  if (auto s = k.bayrak.find("sure"); s != k.bayrak.end()) sure = s->second;
  // Only digits are allowed, at most 6 of them, so the value can go into the body as a bare JSON
  // number; the default is 60.
  if (sure.empty() || sure.find_first_not_of("0123456789") != std::string::npos || sure.size() > 6) {
    return hata("--sure saniye olarak tam sayı olmalı", 2);
  }
  std::string govde = "{\"hedef\":" + jsonMetni(k.konum[1]) + ",\"metin\":" + jsonMetni(metin->second) +
                      ",\"komutlar\":[" + liste + "],\"sure\":" + sure + "}";
  auto d = cagir(api, "POST", "/v1/istek", govde);
  if (!d) return hata(d.hata().Metin());
  // The relay's session id is printed so it can be passed to komut, kapat and oturum.
  satir("oturum " + alan(*d, "oturum"));
  return 0;
}

int komut(const ApiIstemcisi& api, const Komut& k) {
  if (k.konum.size() != 3) return hata("komut OTURUM AD ister", 2);
  std::string parametre = "{}";
  if (auto p = k.bayrak.find("parametre"); p != k.bayrak.end()) {
    // The text must parse with HaritaCoz; once it does, it is inserted into the body as written.
    auto h = HaritaCoz(p->second);
    if (!h) return hata("--parametre: " + h.hata().Metin(), 2);
    parametre = p->second;
  }
  std::string govde = "{\"oturum\":" + jsonMetni(k.konum[1]) + ",\"komut\":" + jsonMetni(k.konum[2]) +
                      ",\"parametreler\":" + parametre + "}";
  auto d = cagir(api, "POST", "/v1/komut", govde);
  if (!d) return hata(d.hata().Metin());
  satir("komut_id " + alan(*d, "komut_id"));
  return 0;
}

int kapat(const ApiIstemcisi& api, const Komut& k) {
  if (k.konum.size() != 2) return hata("kapat OTURUM ister", 2);
  auto d = cagir(api, "POST", "/v1/kapat", "{\"oturum\":" + jsonMetni(k.konum[1]) + "}");
  if (!d) return hata(d.hata().Metin());
  // Prints the session id that was given; the relay's answer body is not shown.
  satir("kapatildi " + k.konum[1]);
  return 0;
}

int izle(const ApiIstemcisi& api, const Komut& k) {
  std::uint64_t sonra = 0;
  // strtoull reads leading digits, so a non-numeric value starts from 0.
  if (auto s = k.bayrak.find("sonra"); s != k.bayrak.end()) sonra = std::strtoull(s->second.c_str(), nullptr, 10);
  std::string klasor = k.bayrak.count("klasor") ? k.bayrak.at("klasor") : ".";
  // Loops until a request fails, each time asking for the events after sonra.
  for (;;) {
    auto d = cagir(api, "GET", "/v1/olaylar?sonra=" + std::to_string(sonra) + "&bekle=25");
    if (!d) return hata(d.hata().Metin());
    if (const rapidjson::Value* kayip = Uye(*d, "kayip"); kayip != nullptr && kayip->IsUint64() &&
                                                           kayip->GetUint64() > 0) {
      // The relay's buffer let these go before they were read: the gap is shown, not hidden.
      satir("kayip_olaylar sayi=" + std::to_string(kayip->GetUint64()));
    }
    for (const auto& o : uye(*d, "olaylar", rapidjson::kArrayType).GetArray()) {
      rapidjson::StringBuffer b;
      rapidjson::Writer<rapidjson::StringBuffer> w(b);
      o.Accept(w);
      // Each event is turned back into JSON text for OlaySatiri, together with the folder from
      // --klasor (default "."). An event it cannot read prints an error line, and the loop goes
      // on.
      auto s = OlaySatiri(std::string_view(b.GetString(), b.GetSize()), klasor);
      satir(s ? *s : "olay okunamadı: " + s.hata().Metin());
    }
    // The next request starts after the last id the relay reports; without a valid son, the same
    // sonra is asked again.
    if (const rapidjson::Value* son = Uye(*d, "son"); son != nullptr && son->IsUint64()) {
      sonra = son->GetUint64();
    }
  }
}

// A query value with everything but RFC 3986's unreserved characters percent-encoded.
std::string sorguKodla(const std::string& s) {
  std::string k;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      k += static_cast<char>(c);
    } else {
      char t[4];
      std::snprintf(t, sizeof t, "%%%02X", c);
      k += t;
    }
  }
  return k;
}

// A JSON value as its text (a text without its quotes).
std::string deger(const rapidjson::Value& v, const char* ad) {
  const rapidjson::Value* u = Uye(v, ad);
  // Missing and null both give empty text, which satirYap then leaves out; numbers, arrays and
  // objects come back as compact JSON.
  if (u == nullptr || u->IsNull()) return {};
  if (u->IsString()) return std::string(u->GetString(), u->GetStringLength());
  rapidjson::StringBuffer b;
  rapidjson::Writer<rapidjson::StringBuffer> w(b);
  u->Accept(w);
  return std::string(b.GetString(), b.GetSize());
}

// `bas` followed by key=value pairs of `v` (those that are empty left out).
std::string satirYap(std::string bas, const rapidjson::Value& v, std::initializer_list<const char*> anahtarlar) {
  for (const char* k : anahtarlar) {
    const std::string d = deger(v, k);
    if (!d.empty()) bas += " " + AnahtarDeger(k, d);
  }
  return bas;
}

void oturumSatiri(const rapidjson::Value& o) {
  satir(satirYap(deger(o, "istek_zamani") + " oturum", o,
                 {"oturum", "kod", "operator", "karar", "neden", "bitis", "bitis_nedeni", "sure", "komutlar", "metin"}));
}

int gecmis(const ApiIstemcisi& api, const Komut& k) {
  if (k.konum.size() != 2) return hata("gecmis bir cihaz kodu ister", 2);
  // The path ends in '?' so sinir and imlec can be appended; with neither flag it keeps a bare
  // '?'.
  std::string yol = "/v1/cihazlar/" + sorguKodla(k.konum[1]) + "/oturumlar?";
  if (auto s = k.bayrak.find("sinir"); s != k.bayrak.end()) yol += "sinir=" + sorguKodla(s->second) + "&";
  if (auto i = k.bayrak.find("imlec"); i != k.bayrak.end()) yol += "imlec=" + sorguKodla(i->second);
  auto d = cagir(api, "GET", yol);
  if (!d) return hata(d.hata().Metin());
  for (const auto& o : uye(*d, "oturumlar", rapidjson::kArrayType).GetArray()) oturumSatiri(o);
  // A non-empty sonraki means more pages exist; it is printed for the user to pass back with
  // --imlec.
  if (const std::string sonraki = deger(*d, "sonraki"); !sonraki.empty()) satir("sonraki " + AnahtarDeger("imlec", sonraki));
  return 0;
}

int oturum(const ApiIstemcisi& api, const Komut& k) {
  if (k.konum.size() != 2) return hata("oturum bir oturum kimliği ister", 2);
  auto d = cagir(api, "GET", "/v1/oturumlar/" + sorguKodla(k.konum[1]));
  if (!d) return hata(d.hata().Metin());
  oturumSatiri(*d);
  for (const auto& c : uye(*d, "komut_listesi", rapidjson::kArrayType).GetArray()) {
    satir(satirYap(deger(c, "zaman") + " komut", c, {"komut_id", "komut", "parametreler"}));
  }
  for (const auto& r : uye(*d, "sonuclar", rapidjson::kArrayType).GetArray()) {
    // kayit is read only when it is an object; otherwise the line has just the result's own
    // fields.
    const rapidjson::Value& kayit = uye(r, "kayit", rapidjson::kObjectType);
    std::string s = satirYap(deger(r, "zaman") + " sonuc", r, {"komut_id", "komut", "durum", "hata_kodu", "boyut"});
    if (kayit.IsObject()) s = satirYap(s, kayit, {"ozet", "ekran", "alanlar"});
    satir(s);
  }
  return 0;
}

int denetimKomutu(const ApiIstemcisi& api, const Komut& k) {
  // Only the command word itself is allowed. Filters come as flags, and each is appended with a
  // trailing '&'.
  if (k.konum.size() != 1) return hata("denetim ek kelime almaz", 2);
  std::string suzgec;
  for (const char* ad : {"cihaz", "operator", "sonra", "once"}) {
    if (auto b = k.bayrak.find(ad); b != k.bayrak.end()) suzgec += std::string(ad) + "=" + sorguKodla(b->second) + "&";
  }
  if (k.bayrak.count("csv") != 0) {
    // The CSV export is written raw to standard output; an error answer is parsed as JSON only to
    // get its hata text.
    auto y = api.Iste("GET", "/v1/denetim.csv?" + suzgec);
    if (!y) return hata(y.hata().Metin());
    if (y->durum != 200) {
      rapidjson::Document d;
      const bool json = !JsonOku(y->govde, d) && d.IsObject();
      return hata((json ? deger(d, "hata") : std::string("beklenmeyen yanıt")) + " (HTTP " + std::to_string(y->durum) + ")");
    }
    return AkisaYaz(Akis::Cikti, y->govde) ? 0 : hata("standart çıktıya yazılamadı");
  }
  std::string imlec;
  // Unlike gecmis, this fetches every page: the loop follows sonraki until the relay returns none.
  do {
    auto d = cagir(api, "GET", "/v1/denetim?" + suzgec + (imlec.empty() ? "" : "imlec=" + sorguKodla(imlec)));
    if (!d) return hata(d.hata().Metin());
    for (const auto& r : uye(*d, "kayitlar", rapidjson::kArrayType).GetArray()) {
      satir(satirYap(deger(r, "zaman") + " " + deger(r, "eylem"), r,
                     {"sira", "operator", "adres", "konu", "cihaz", "ayrintilar"}));
    }
    imlec = deger(*d, "sonraki");
  } while (!imlec.empty());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Komut k;
  // The default data folder comes from HOME and XDG_DATA_HOME; --veri overrides it.
  std::string veri = VarsayilanVeriDizini(std::getenv("HOME"), std::getenv("XDG_DATA_HOME"));
  std::string apiAdresi, jetonDosyasi, ca;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help" || arg == "--yardim") {
      AkisaYaz(Akis::Cikti, kKullanim);
      return 0;
    }
    // Anything not starting with "--" is positional, wherever it appears among the flags.
    if (arg.rfind("--", 0) != 0) {
      k.konum.push_back(arg);
      continue;
    }
    std::string ad = arg.substr(2), deger;
    // --csv is the only flag that takes no value.
    if (ad == "csv") {
      k.bayrak[ad] = "";
      continue;
    }
    // Refused before any value is read. --jeton-dosya passes because its name continues with
    // "jeton-" rather than "jeton=".
    if (ad == "jeton" || ad.rfind("jeton=", 0) == 0) {
      return hata("jeton komut satırında verilmez (ps ile görünür): --jeton-dosya ya da VORI_JETON kullanın", 2);
    }
    // A value comes after '=' or as the next argument, even one that starts with "--": "--metin
    // --csv" gives metin the text "--csv".
    if (auto e = ad.find('='); e != std::string::npos) {
      deger = ad.substr(e + 1);
      ad.resize(e);
    } else if (i + 1 < argc) {
      deger = argv[++i];
    } else {
      return hata("--" + ad + " bir değer ister\n" + kKullanim, 2);
    }
    if (ad == "veri") {
      veri = deger;
    } else if (ad == "api") {
      apiAdresi = deger;
    } else if (ad == "jeton-dosya") {
      jetonDosyasi = deger;
    } else if (ad == "ca") {
      ca = deger;
    } else if (ad == "metin" || ad == "komutlar" || ad == "sure" || ad == "parametre" || ad == "sonra" ||
               ad == "klasor" || ad == "sinir" || ad == "imlec" || ad == "cihaz" || ad == "operator" || ad == "once") {
      k.bayrak[ad] = deger;
    } else {
      return hata("bilinmeyen bayrak: --" + ad + "\n" + kKullanim, 2);
    }
  }
  if (k.konum.empty()) return hata(std::string("komut eksik\n") + kKullanim, 2);
  // Token order: --jeton-dosya, then a non-empty VORI_JETON, then the data folder. Whichever
  // source is chosen, its failure ends the program without trying the next.
  Beklenen<std::string> jeton = Hata::Yeni("jeton yok");
  if (!jetonDosyasi.empty()) {
    jeton = JetonDosyasiOku(jetonDosyasi);
  } else if (const char* ortam = std::getenv("VORI_JETON"); ortam != nullptr && *ortam != '\0') {
    jeton = std::string(ortam);
  } else {
    jeton = JetonOku(veri);
  }
  if (!jeton) return hata(jeton.hata().Metin());
  // The address is read from the data folder only when --api is absent, and after the token, so a
  // token error is reported first.
  if (apiAdresi.empty()) {
    auto a = AdresOku(veri);
    if (!a) return hata(a.hata().Metin());
    apiAdresi = *a;
  }
  ApiIstemcisi api(apiAdresi, *jeton, ca);
  // Flags are parsed for every command, but each handler reads only its own; extra flags are
  // ignored.
  const std::string& ne = k.konum[0];
  if (ne == "cihazlar") return cihazlar(api);
  if (ne == "istek") return istek(api, k);
  if (ne == "komut") return komut(api, k);
  if (ne == "kapat") return kapat(api, k);
  if (ne == "izle") return izle(api, k);
  if (ne == "gecmis") return gecmis(api, k);
  if (ne == "oturum") return oturum(api, k);
  if (ne == "denetim") return denetimKomutu(api, k);
  return hata("bilinmeyen komut: " + ne + "\n" + kKullanim, 2);
}
