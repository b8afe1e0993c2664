/*
 * Holds the one static command table and derives everything else from it: lookup by name, the
 * announced capability list and the local readers. The table is built on first call and lives for
 * the whole program, so row pointers from KomutKaydiBul stay valid. The two commands that change
 * the machine point at confirmation hooks defined here, which come from their own folders.
 */
#include "komut/kayit_defteri.h"

#include <utility>

#include "komut/ag_surucu_esle/surucu.h"
#include "komut/ag_tani/ag.h"
#include "komut/bekleyen_yeniden_baslatma/yeniden_baslatma.h"
#include "komut/disk_durumu/disk.h"
#include "komut/ekran_goruntusu/ekran.h"
#include "komut/kaynak_kullanimi/kaynak.h"
#include "komut/kurulu_programlar/kurulu.h"
#include "komut/olay_gunlugu_ozeti/olay.h"
#include "komut/outlook_adres_defteri/outlook.h"
#include "komut/posta_istemci_tani/posta.h"
#include "komut/program_kur/kur.h"
#include "komut/program_kur/soru.h"
#include "komut/proxy_hosts_tani/proxy.h"
#include "komut/sistem_bilgisi/sistem.h"
#include "komut/vpn_durumu/vpn.h"
#include "komut/web_erisim_tani/web.h"
#include "komut/yazici_listesi/yazici.h"

namespace yorvel::komut {

namespace {

// Adapts programKurSorusu, which takes the subject, to the soru signature, which takes the
// parameters.
std::string programKurSorusuYap(const protokol::Harita& p) { return programKurSorusu(programKurKonusu(p)); }

// These live at namespace scope so the table's rows can hold their addresses for the program's
// lifetime.
const IkinciOnay kProgramKurOnayi{&programKurKonusu, &programKurSorusuYap, "kurulum_reddedildi", &programKurEngeli};
const IkinciOnay kAgSurucuOnayi{&agSurucuKonusu, &agSurucuSorusu, "esleme_reddedildi", &agSurucuEngeli};

}  // namespace

const std::vector<KomutKaydi>& KomutKayitlari() {
  // name, handler, needs the dialogs, second confirmation, real readers
  static const std::vector<KomutKaydi> kayitlar = {
      {"sistem_bilgisi", &sistemBilgisiIsle, false, nullptr, &sistemServisKur},
      {"ag_tani", &agTaniIsle, false, nullptr, &agServisKur},
      {"web_erisim_tani", &webErisimTaniIsle, false, nullptr, &webServisKur},
      {"ekran_goruntusu", &ekranGoruntusuIsle, true, nullptr, &ekranServisKur},
      {"outlook_adres_defteri", &outlookIsle, false, nullptr, &outlookServisKur},
      {"kurulu_programlar", &kuruluProgramlarIsle, false, nullptr, &kuruluProgramlarServisKur},
      {"yazici_listesi", &yaziciListesiIsle, false, nullptr, &yaziciServisKur},
      {"disk_durumu", &diskDurumuIsle, false, nullptr, &diskServisKur},
      {"bekleyen_yeniden_baslatma", &yenidenBaslatmaIsle, false, nullptr, &yenidenBaslatmaServisKur},
      {"kaynak_kullanimi", &kaynakKullanimiIsle, false, nullptr, &kaynakKullanimiServisKur},
      {"olay_gunlugu_ozeti", &olayGunluguOzetiIsle, false, nullptr, &olayServisKur},
      {"posta_istemci_tani", &postaIstemciTaniIsle, false, nullptr, &postaIstemciTaniServisKur},
      {"proxy_hosts_tani", &proxyHostsIsle, false, nullptr, &proxyHostsServisKur},
      {"vpn_durumu", &vpnDurumuIsle, false, nullptr, &vpnServisKur},
      {"program_kur", &programKurIsle, true, &kProgramKurOnayi, &programKurServisKur},
      {"ag_surucu_esle", &agSurucuEsleIsle, true, &kAgSurucuOnayi, &agSurucuServisKur},
  };
  return kayitlar;
}

const KomutKaydi* KomutKaydiBul(std::string_view ad) {
  for (const auto& k : KomutKayitlari()) {
    // A linear search on the name's content; the first matching row wins.
    if (k.ad == ad) return &k;
  }
  return nullptr;
}

std::vector<std::string> Yetenekler(bool pencereVar) {
  std::vector<std::string> liste;
  for (const auto& k : KomutKayitlari()) {
    // Rows that need the dialogs are dropped when no window can be shown; the others are kept in
    // table order.
    if (!k.pencereGerekir || pencereVar) liste.emplace_back(k.ad);
  }
  return liste;
}

Servisler YerelServisler() {
  Servisler s;
  for (const auto& k : KomutKayitlari()) {
    // Every installer writes into the same Servisler in table order, and rows without one are
    // skipped.
    if (k.yerelServisKur != nullptr) k.yerelServisKur(s);
  }
  return s;
}

protokol::Sonuc bosSonuc(const protokol::Komut& komut) {
  protokol::Sonuc s;
  s.OturumID = komut.OturumID;
  s.KomutID = komut.KomutID;
  return s;
}

// Ok is set to false explicitly, so the record reads as failed whatever Sonuc's default is.
protokol::Sonuc hataliSonuc(const protokol::Komut& komut, std::string_view kod) {
  auto s = bosSonuc(komut);
  s.Ok = false;
  s.Hata = std::string(kod);
  return s;
}

}  // namespace yorvel::komut
