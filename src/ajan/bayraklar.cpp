/*
 * Turns the agent's argument list into a Secenekler value by looking each flag name up in one
 * fixed table whose entries point at either a text or a boolean member of Secenekler.
 * SecenekleriAyristir walks the arguments once, splits off an "=value", and writes through that
 * member pointer; help and errors come back as their own Ayristirma states. The same table drives
 * KullanimMetni, so a table entry is both parsed and listed. birakilanBayraklar turns an already
 * parsed Secenekler back into command-line form.
 */
#include "ajan/bayraklar.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "ajan/surum.h"
#include "temel/metin.h"

namespace yorvel::ajan {

namespace {

struct Bayrak {
  std::string_view ad;
  // The kind of member pointer also sets the flag's kind: a string member needs a value, a bool
  // member may stand bare.
  std::variant<std::string Secenekler::*, bool Secenekler::*> alan;
  std::string_view yardim;
};

// In the order of the usage listing (by name).
const std::array<Bayrak, 10> kBayraklar = {{
    {"anahtar-dosya", &Secenekler::anahtarDosya,
     "kurulum anahtarını bu dosyadan oku (komut satırı yerine)"},
    {"ic-ag-izin", &Secenekler::icAgIzin, "ag_tani yerel (RFC1918) adreslere erişebilsin"},
    {"kod", &Secenekler::kod, "erişim kodunu konsola da bas"},
    {"kur", &Secenekler::kur, "cihazı kur (otomatik başlatma + kurulum anahtarı)"},
    {"otomatik-baslat", &Secenekler::otomatikBaslat,
     "--kur ile birlikte: oturum açılışında otomatik başlat (varsayılan kapalı)"},
    {"relay", &Secenekler::relay, "relay WSS adresi"},
    {"surum", &Secenekler::surum, "sürümü yaz ve çık"},
    {"takma-ad", &Secenekler::takmaAd,
     "ID yerine söylenebilen takma ad (4-20 harf/rakam; Türkçe harf ASCII'ye çevrilir)"},
    {"takma-ad-sil", &Secenekler::takmaAdSil, "kayıtlı takma adı sil"},
    {"yeni-kod", &Secenekler::yeniKod, "cihaz anahtarını yenile (yeni erişim kodu), sonra çalış"},
}};

// Matching is exact and case-sensitive, so "-Kur" is an undefined flag.
const Bayrak* bul(std::string_view ad) {
  for (const auto& b : kBayraklar) {
    if (b.ad == ad) return &b;
  }
  return nullptr;
}

// Only these spellings count; "yes" or "TRUE " gives nullopt, which the parser reports as an
// invalid boolean.
std::optional<bool> mantiksal(std::string_view s) {
  static constexpr std::string_view dogru[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view yanlis[] = {"0", "f", "F", "FALSE", "false", "False"};
  if (std::find(std::begin(dogru), std::end(dogru), s) != std::end(dogru)) return true;
  if (std::find(std::begin(yanlis), std::end(yanlis), s) != std::end(yanlis)) return false;
  return std::nullopt;
}

Ayristirma hatali(std::string metin) {
  Ayristirma a;
  a.durum = Ayristirma::Hatali;
  a.hata = std::move(metin);
  return a;
}

}  // namespace

std::string VarsayilanRelayAdresi() {
  return "wss://" + std::string(VarsayilanRelayHost()) + "/vori/ws";
}

Ayristirma SecenekleriAyristir(const std::vector<std::string>& argumanlar) {
  Ayristirma sonuc;
  Secenekler& s = sonuc.secenekler;
  // Set first, so a later -relay overrides it and a line without the flag still carries the
  // default.
  s.relay = VarsayilanRelayAdresi();
  for (size_t i = 0; i < argumanlar.size(); ++i) {
    std::string_view arg = argumanlar[i];
    // Later arguments are left unparsed and unreported; a lone "-" also stops here.
    if (arg.size() < 2 || arg[0] != '-') break;  // not a flag: parsing stops
    std::string_view ad = arg.substr(1);
    if (ad[0] == '-') {
      ad.remove_prefix(1);
      if (ad.empty()) break;  // "--" ends the flags
    }
    // Rejects "---x", "-=v" and "--=v".
    if (ad.empty() || ad[0] == '-' || ad[0] == '=') {
      return hatali("hatalı bayrak yazımı: " + Tirnakla(arg));
    }
    std::optional<std::string_view> deger;
    // Only the first '=' splits: "-relay=a=b" gives name "relay" and value "a=b".
    if (const auto esit = ad.find('='); esit != std::string_view::npos) {
      deger = ad.substr(esit + 1);
      ad = ad.substr(0, esit);
    }
    const Bayrak* b = bul(ad);
    if (b == nullptr) {
      // The value is already split off, so "-h=1" also returns Yardim.
      if (ad == "h" || ad == "help") {
        Ayristirma y;
        y.durum = Ayristirma::Yardim;
        return y;
      }
      return hatali("tanımsız bayrak: -" + std::string(ad));
    }
    // A bare boolean flag means true; "-kur=false" clears it.
    if (const auto* mant = std::get_if<bool Secenekler::*>(&b->alan)) {
      bool v = true;
      if (deger) {
        const auto m = mantiksal(*deger);
        if (!m) {
          return hatali("-" + std::string(ad) + " için geçersiz mantıksal değer " + Tirnakla(*deger));
        }
        v = *m;
      }
      s.**mant = v;
      continue;
    }
    const auto metin = std::get<std::string Secenekler::*>(b->alan);
    if (!deger) {
      // Without "=", the next argument is taken even if it starts with a dash: "-relay -kur" sets
      // relay to "-kur".
      if (i + 1 >= argumanlar.size()) return hatali("bayrağın değeri eksik: -" + std::string(ad));
      deger = argumanlar[++i];
    }
    s.*metin = std::string(*deger);
  }
  return sonuc;
}

std::vector<std::string> birakilanBayraklar(const Secenekler& s) {
  std::vector<std::string> b;
  if (s.yeniKod) b.push_back("--yeni-kod");
  if (!s.takmaAd.empty()) b.push_back("--takma-ad " + s.takmaAd);
  if (s.takmaAdSil) b.push_back("--takma-ad-sil");
  // The key file is listed without its path.
  if (!s.anahtarDosya.empty()) b.push_back("--anahtar-dosya");
  if (s.icAgIzin) b.push_back("--ic-ag-izin");
  return b;
}

std::string KullanimMetni() {
  std::string m = "Kullanım: yorvel [bayraklar]\n";
  for (const auto& b : kBayraklar) {
    m += "  -";
    m += b.ad;
    const bool metinli = std::holds_alternative<std::string Secenekler::*>(b.alan);
    if (metinli) m += " metin";
    m += "\n    \t";
    m += b.yardim;
    // Only the relay entry gets its default appended.
    if (b.ad == "relay") m += " (varsayılan " + Tirnakla(VarsayilanRelayAdresi()) + ")";
    m += "\n";
  }
  return m;
}

}  // namespace yorvel::ajan
