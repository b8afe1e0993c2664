/*
 * Parses and runs the administration commands. YonetimCalistir first matches the words against
 * kTanimlar (coz), then checks the flag values that need no database (bayraklariDenetle). It then
 * reads the server's settings from only the --veri, --ayar and --veritabani flags, so it finds the
 * same data folder the server would. Any error up to this point is a usage error with exit code 2.
 * Only after that are the account stores opened and the command handed to operatorKomutu or
 * denetimKomutu, which return 0 on success and 1 on failure.
 */
#include "relay/yonetim.h"

#include <charconv>
#include <chrono>
#include <map>
#include <optional>
#include <set>

#include "relay/ayar_dosyasi.h"
#include "relay/denetim/disa_aktar.h"
#include "relay/denetim/gunluk.h"
#include "relay/depo/gizli_kutu.h"
#include "relay/depolar.h"
#include "relay/depo/tasima.h"
#include "relay/depo/veri_dizini.h"
#include "relay/hesap/kisisel_jeton.h"
#include "relay/hesap/operator_yonetimi.h"
#include "temel/cikti.h"

#include <unistd.h>

namespace yorvel::relay {
namespace {

constexpr int kTamam = 0;
constexpr int kBasarisiz = 1;
constexpr int kKullanim = 2;
// Upper bound for --sure: a token may be given from 1 to 3650 days.
constexpr int kEnUzunJetonGunu = 3650;

// A parsed command line: the two command words, the positional words after them, the flags.
struct Komut {
  std::string grup, ad;
  std::vector<std::string> konumlar;
  std::map<std::string, std::string> bayraklar;  // "--totp" has the value ""
};

// What each command takes: its positional words and its flags (those taking a value and switches).
struct Tanim {
  const char* grup;
  const char* ad;
  // The exact number of positional words the command takes; coz rejects any other count.
  std::size_t konum;
  // Flags that take a value, given either as --ad=deger or as --ad followed by the next word.
  std::set<std::string> degerli;
  // Switches: they take no value, and a switch written with "=" is refused.
  std::set<std::string> anahtar;
};

// The commands coz accepts. It also accepts --veri, --ayar and --veritabani for every command, so
// they are not listed here.
const Tanim kTanimlar[] = {
    {"operator", "ekle", 1, {"rol", "gorunen-ad"}, {"totp"}},
    {"operator", "listele", 0, {}, {}},
    {"operator", "sil", 1, {}, {}},
    {"operator", "parola", 1, {}, {}},
    {"operator", "totp", 1, {}, {}},
    {"operator", "jeton", 1, {"sure"}, {}},
    {"operator", "jeton-sil", 1, {}, {}},
    {"denetim", "dogrula", 0, {}, {}},
    {"denetim", "disa-aktar", 0, {"bicim", "cihaz", "operator", "sonra", "once"}, {}},
};

// Example: ["operator","jeton","ali","--sure","30"] gives grup "operator", ad "jeton", konumlar
// ["ali"] and bayraklar {sure:"30"}, and so does "--sure=30". *tanim is set only when parsing
// succeeds.
Beklenen<Komut> coz(const std::vector<std::string>& arg, const Tanim** tanim) {
  if (arg.size() < 2) return Hata::Yeni("komut eksik");
  Komut k{arg[0], arg[1], {}, {}};
  const Tanim* t = nullptr;
  for (const Tanim& d : kTanimlar) {
    if (k.grup == d.grup && k.ad == d.ad) t = &d;
  }
  if (t == nullptr) return Hata::Yeni("bilinmeyen komut: " + k.grup + " " + k.ad);
  for (std::size_t i = 2; i < arg.size(); ++i) {
    const std::string& a = arg[i];
    // Any word not starting with "--" is positional, even after flags, so a single-dash word like
    // "-x" becomes a positional word.
    if (a.rfind("--", 0) != 0) {
      k.konumlar.push_back(a);
      continue;
    }
    std::string ad = a.substr(2), deger;
    // The split is at the first '=', so "--sonra=a=b" gives the value "a=b".
    const auto esit = ad.find('=');
    const bool esitli = esit != std::string::npos;
    if (esitli) {
      deger = ad.substr(esit + 1);
      ad.resize(esit);
    }
    const bool ortak = ad == "veri" || ad == "ayar" || ad == "veritabani";
    if (t->anahtar.count(ad) != 0) {
      if (esitli) return Hata::Yeni("--" + ad + " değer almaz");
    } else if (ortak || t->degerli.count(ad) != 0) {
      if (!esitli) {
        if (i + 1 >= arg.size()) return Hata::Yeni("--" + ad + " bir değer ister");
        // The next word is taken whatever it is, so "--rol --totp" gives rol the value "--totp".
        deger = arg[++i];
      }
    } else {
      return Hata::Yeni("bilinmeyen bayrak: --" + ad);
    }
    // A repeated flag is refused, switches included, and so are the shared --veri, --ayar and
    // --veritabani.
    if (k.bayraklar.count(ad) != 0) return Hata::Yeni("--" + ad + " iki kez verildi");
    k.bayraklar[ad] = deger;
  }
  // The positional count is checked only after every flag has been read, so flags may come before
  // or after the operator name.
  if (k.konumlar.size() != t->konum) {
    return Hata::Yeni(k.grup + " " + k.ad + (t->konum == 1 ? " bir operatör adı ister" : " ek kelime almaz"));
  }
  *tanim = t;
  return k;
}

void yaz(const std::string& metin) { AkisaYaz(Akis::Cikti, metin); }

int basarisiz(const Hata& h) {
  AkisaYaz(Akis::HataAkisi, "vori-relay: " + h.Metin() + "\n");
  return kBasarisiz;
}

// ad stays empty only for listele, the one operator command with no positional word. Each store
// call receives denetim::kSistem as the one making the change.
int operatorKomutu(const Komut& k, HesapDepolari& v) {
  auto& ops = *v.operatorler;
  const std::string ad = k.konumlar.empty() ? std::string() : k.konumlar[0];
  const std::string yapan = denetim::kSistem;
  if (k.ad == "ekle") {
    hesap::YeniOperatorTalebi talep;
    talep.ad = ad;
    talep.gorunenAd = k.bayraklar.count("gorunen-ad") != 0 ? k.bayraklar.at("gorunen-ad") : "";
    // The unchecked dereference relies on bayraklariDenetle, which has already confirmed that
    // --rol is present and parses.
    talep.rol = *hesap::RolCoz(k.bayraklar.at("rol"));
    talep.totp = k.bayraklar.count("totp") != 0;
    auto yeni = hesap::OperatorOlustur(ops, talep, yapan);
    if (!yeni) return basarisiz(yeni.hata());
    // The generated password is written to standard output, and so is the otpauth URI when
    // OperatorOlustur returns one.
    yaz("operatör eklendi: " + talep.ad + " (" + hesap::RolAdi(talep.rol) + ")\nparola: " + yeni->parola + "\n" +
        (yeni->otpauth ? "totp: " + *yeni->otpauth + "\n" : std::string()));
    return kTamam;
  }
  if (k.ad == "listele") {
    auto liste = ops.Listele();
    if (!liste) return basarisiz(liste.hata());
    std::string m = "ad\tgörünen ad\trol\ttotp\tjeton\n";
    for (const auto& o : *liste) {
      m += o.ad + "\t" + o.gorunenAd + "\t" + hesap::RolAdi(o.rol) + "\t" + (o.totp ? "evet" : "hayır") + "\t" +
           std::to_string(o.jetonSayisi) + "\n";
    }
    yaz(m);
    return kTamam;
  }
  if (k.ad == "sil") {
    if (Hata h = ops.Sil(ad, yapan)) return basarisiz(h);
    yaz("operatör silindi: " + ad + "\n");
    return kTamam;
  }
  if (k.ad == "parola") {
    auto parola = hesap::ParolaYenile(ops, ad, yapan);
    if (!parola) return basarisiz(parola.hata());
    yaz("parola: " + *parola + "\n");
    return kTamam;
  }
  if (k.ad == "totp") {
    auto uri = hesap::TotpDegistir(ops, ad, true, yapan);
    if (!uri) return basarisiz(uri.hata());
    // If TotpDegistir returns no URI, the line is printed as "totp: " with nothing after it.
    yaz("totp: " + uri->value_or("") + "\n");
    return kTamam;
  }
  if (k.ad == "jeton") {
    std::optional<Saat::DuvarAni> bitis;
    if (k.bayraklar.count("sure") != 0) {
      const std::string& s = k.bayraklar.at("sure");
      int gun = 0;
      // Examples: "30" gives 30 days. "30x" fails because son stops before the end. "0" and "4000"
      // fail the range check. "+5" fails because from_chars takes no leading '+'.
      auto [son, hata] = std::from_chars(s.data(), s.data() + s.size(), gun);
      if (hata != std::errc() || son != s.data() + s.size() || gun < 1 || gun > kEnUzunJetonGunu) {
        AkisaYaz(Akis::HataAkisi, "vori-relay: --sure 1 ile " + std::to_string(kEnUzunJetonGunu) +
                                      " arası bir gün sayısı olmalı: " + s + "\n");
        // This check runs after the database is opened, yet it still exits with the usage code 2.
        return kKullanim;
      }
      bitis = GercekSaat()->DuvarSimdi() + std::chrono::days(gun);
    }
    // Without --sure, bitis stays empty and JetonUret gets std::nullopt.
    auto j = hesap::JetonUret(bitis);
    if (!j) return basarisiz(j.hata());
    if (Hata h = ops.JetonEkle(ad, j->kayit, yapan)) return basarisiz(h);
    std::string m = "jeton: " + j->metin + "\n";
    if (bitis) {
      m += "bitiş: " + denetim::ZamanMetni(std::chrono::floor<std::chrono::microseconds>(*bitis)) + "\n";
    }
    yaz(m);
    return kTamam;
  }
  // jeton-sil
  auto n = ops.JetonlariSil(ad, yapan);
  if (!n) return basarisiz(n.hata());
  yaz(std::to_string(*n) + " jeton iptal edildi: " + ad + "\n");
  return kTamam;
}

int denetimKomutu(const Komut& k, HesapDepolari& v) {
  const denetim::DenetimDeposu& kayitlar = *v.denetim;
  if (k.ad == "dogrula") {
    auto s = denetim::ZinciriDogrula(kayitlar);
    if (!s) return basarisiz(s.hata());
    // A broken chain exits with 1 even though the check itself ran, and the message names the
    // record's sira and its konum.
    if (s->kirilma) {
      yaz("bozuk: kayıt " + std::to_string(s->kirilma->sira) + " (" + std::to_string(s->kirilma->konum) +
          ". sırada): " + s->kirilma->neden + "\n");
      return kBasarisiz;
    }
    yaz("tamam " + std::to_string(s->kayitSayisi) + " kayıt\n");
    return kTamam;
  }
  // disa-aktar; the flags were checked before the database was opened.
  auto bicim = denetim::BicimCoz(k.bayraklar.at("bicim"));
  denetim::DenetimSuzgeci suzgec;
  if (k.bayraklar.count("cihaz") != 0) suzgec.cihaz = k.bayraklar.at("cihaz");
  if (k.bayraklar.count("operator") != 0) suzgec.operatorAdi = k.bayraklar.at("operator");
  if (k.bayraklar.count("sonra") != 0) suzgec.sonra = *denetim::ZamanCoz(k.bayraklar.at("sonra"));
  if (k.bayraklar.count("once") != 0) suzgec.once = *denetim::ZamanCoz(k.bayraklar.at("once"));
  // The export arrives in pieces through this callback. A failed write to standard output is
  // returned to DisaAktar as an error.
  Hata h = denetim::DisaAktar(kayitlar, suzgec, *bicim, [](std::string_view parca) {
    return AkisaYaz(Akis::Cikti, parca) ? Hata() : Hata::Yeni("standart çıktıya yazılamadı");
  });
  if (h) return basarisiz(h);
  return kTamam;
}

// Flag values that can be checked without the database.
Hata bayraklariDenetle(const Komut& k) {
  if (!k.konumlar.empty()) {
    // A positional word, present for every command except listele, dogrula and disa-aktar, must
    // pass the operator-name check.
    if (Hata h = hesap::OperatorAdiGecerli(k.konumlar[0])) return h;
  }
  if (k.grup == "operator" && k.ad == "ekle") {
    if (k.bayraklar.count("rol") == 0) return Hata::Yeni("operator ekle --rol ister (yonetici, teknisyen, denetci)");
    if (auto r = hesap::RolCoz(k.bayraklar.at("rol")); !r) return r.hata();
    if (k.bayraklar.count("gorunen-ad") != 0) {
      if (Hata h = hesap::GorunenAdGecerli(k.bayraklar.at("gorunen-ad"))) return h;
    }
  }
  if (k.grup == "denetim" && k.ad == "disa-aktar") {
    if (k.bayraklar.count("bicim") == 0) return Hata::Yeni("denetim disa-aktar --bicim ister (csv ya da jsonl)");
    if (auto b = denetim::BicimCoz(k.bayraklar.at("bicim")); !b) return b.hata();
    for (const char* ad : {"sonra", "once"}) {
      if (k.bayraklar.count(ad) == 0) continue;
      // The parse error is wrapped with the flag's name, e.g. "--sonra: ...".
      if (auto t = denetim::ZamanCoz(k.bayraklar.at(ad)); !t) return Hata::Sar("--" + std::string(ad) + ": ", t.hata());
    }
  }
  return {};
}

}  // namespace

bool YonetimKomutuMu(const std::vector<std::string>& argumanlar) {
  // Only the first word decides; a wrong second word still comes here and is reported by coz.
  return !argumanlar.empty() && (argumanlar[0] == "operator" || argumanlar[0] == "denetim");
}

std::string YonetimKullanimi() {
  return "kullanım: vori-relay operator|denetim KOMUT [--veri KLASÖR | --ayar DOSYA] [--veritabani postgresql://...]\n"
         "  operator ekle AD --rol yonetici|teknisyen|denetci [--gorunen-ad AD] [--totp]\n"
         "  operator listele\n"
         "  operator sil AD\n"
         "  operator parola AD\n"
         "  operator totp AD\n"
         "  operator jeton AD [--sure GÜN]\n"
         "  operator jeton-sil AD\n"
         "  denetim dogrula\n"
         "  denetim disa-aktar --bicim csv|jsonl [--cihaz KOD] [--operator AD] [--sonra ZAMAN] [--once ZAMAN]\n"
         "ZAMAN: ISO 8601 UTC (2026-12-17 ya da 2026-12-17T09:30:00Z)\n";
}

int YonetimCalistir(const std::vector<std::string>& argumanlar, const char* ev, const char* xdg) {
  const Tanim* tanim = nullptr;
  auto k = coz(argumanlar, &tanim);
  // h holds the first error: the parse error, or otherwise the flag check's error.
  Hata h = k ? bayraklariDenetle(*k) : k.hata();
  // The data folder as the server finds it: --veri, the configuration file, the default.
  std::vector<std::string> sunucu;
  if (k) {
    for (const char* ad : {"veri", "ayar", "veritabani"}) {
      // Example: "--veri /srv/v" becomes ["--veri","/srv/v"], as if given on the server's own
      // command line.
      if (k->bayraklar.count(ad) != 0) sunucu.insert(sunucu.end(), {std::string("--") + ad, k->bayraklar.at(ad)});
    }
  }
  auto ayarlar = AyarlariDosyaylaOku(sunucu, ev, xdg);
  // The settings are read even after a parse error, but their error is reported only when nothing
  // failed before it.
  if (!h && !ayarlar) h = ayarlar.hata();
  if (h) {
    AkisaYaz(Akis::HataAkisi, "vori-relay: " + h.Metin() + "\n" + YonetimKullanimi());
    return kKullanim;
  }
  auto v = HesapDepolariAc(*ayarlar, k->grup == "operator");
  if (!v) return basarisiz(v.hata());
  return k->grup == "operator" ? operatorKomutu(*k, *v) : denetimKomutu(*k, *v);
}

}  // namespace yorvel::relay
