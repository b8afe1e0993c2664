#include "komut/kayit_defteri.h"

#include <utility>

#include "komut/ag_surucu_esle/surucu.h"
#include "komut/ag_tani/ag.h"
#include "komut/ekran_goruntusu/ekran.h"
#include "komut/program_kur/kur.h"
#include "komut/program_kur/soru.h"
#include "komut/sistem_bilgisi/sistem.h"

namespace yorvel::komut {

namespace {

const IkinciOnay kProgramKurOnayi{&programKurKonusu, &programKurSorusu};

}  // namespace

const std::vector<KomutKaydi>& KomutKayitlari() {
  // name, handler, needs the dialogs, second confirmation, real readers
  static const std::vector<KomutKaydi> kayitlar = {
      {"sistem_bilgisi", &sistemBilgisiIsle, false, nullptr, &sistemServisKur},
      {"ag_tani", &agTaniIsle, false, nullptr, &agServisKur},
      {"web_erisim_tani", nullptr, false, nullptr, nullptr},
      {"ekran_goruntusu", &ekranGoruntusuIsle, true, nullptr, &ekranServisKur},
      {"outlook_adres_defteri", nullptr, false, nullptr, nullptr},
      {"kurulu_programlar", nullptr, false, nullptr, nullptr},
      {"yazici_listesi", nullptr, false, nullptr, nullptr},
      {"disk_durumu", nullptr, false, nullptr, nullptr},
      {"bekleyen_yeniden_baslatma", nullptr, false, nullptr, nullptr},
      {"kaynak_kullanimi", nullptr, false, nullptr, nullptr},
      {"olay_gunlugu_ozeti", nullptr, false, nullptr, nullptr},
      {"posta_istemci_tani", nullptr, false, nullptr, nullptr},
      {"proxy_hosts_tani", nullptr, false, nullptr, nullptr},
      {"vpn_durumu", nullptr, false, nullptr, nullptr},
      {"program_kur", &programKurIsle, true, &kProgramKurOnayi, &programKurServisKur},
      {"ag_surucu_esle", &agSurucuEsleIsle, true, nullptr, &agSurucuServisKur},
  };
  return kayitlar;
}

const KomutKaydi* KomutKaydiBul(std::string_view ad) {
  for (const auto& k : KomutKayitlari()) {
    if (k.ad == ad) return &k;
  }
  return nullptr;
}

std::vector<std::string> Yetenekler(bool pencereVar) {
  std::vector<std::string> liste;
  for (const auto& k : KomutKayitlari()) {
    if (!k.pencereGerekir || pencereVar) liste.emplace_back(k.ad);
  }
  return liste;
}

Servisler YerelServisler() {
  Servisler s;
  for (const auto& k : KomutKayitlari()) {
    if (k.yerelServisKur != nullptr) k.yerelServisKur(s);
  }
  s.simdi = [] { return std::chrono::steady_clock::now(); };
  return s;
}

protokol::Sonuc bosSonuc(const protokol::Komut& komut) {
  protokol::Sonuc s;
  s.OturumID = komut.OturumID;
  s.KomutID = komut.KomutID;
  return s;
}

protokol::Sonuc hataliSonuc(const protokol::Komut& komut, std::string_view kod) {
  auto s = bosSonuc(komut);
  s.Ok = false;
  s.Hata = std::string(kod);
  return s;
}

}  // namespace yorvel::komut
