/*
 * Checks the command registry against the protocol catalogue. Every catalogue name must be
 * registered once, and KomutKaydiBul must return that very record. Yetenekler must list names in a
 * fixed order and leave out three of them when passed false. Only program_kur and ag_surucu_esle
 * may carry a second confirmation, with the texts shown. YerelServisler must provide both readers
 * asked for.
 */
#include "komut/kayit_defteri.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "komut/ag_tani/ag.h"
#include "komut/sistem_bilgisi/sistem.h"
#include "protokol/katalog.h"

namespace yorvel::komut {
namespace {

TEST(KayitDefteri, KatalogunHerKomutunuBirKezTutar) {
  const auto& kayitlar = KomutKayitlari();
  std::set<std::string_view> katalogAdlari, kayitAdlari;
  for (const auto& t : protokol::KomutKatalogu()) katalogAdlari.insert(t.ad);
  for (const auto& k : kayitlar) {
    // A false insert result means the name was already seen.
    EXPECT_TRUE(kayitAdlari.insert(k.ad).second) << "twice: " << k.ad;
    // Compared by address, so the lookup must return the stored record itself.
    EXPECT_EQ(KomutKaydiBul(k.ad), &k);
  }
  // Set equality rules out both missing and extra names.
  EXPECT_EQ(kayitAdlari, katalogAdlari);
  EXPECT_EQ(KomutKaydiBul("format_c"), nullptr);
  EXPECT_EQ(KomutKaydiBul(""), nullptr);
}

TEST(KayitDefteri, YeteneklerSabitSiradaDuyurulur) {
  // The vector comparison makes the order part of the check.
  EXPECT_EQ(Yetenekler(true),
            (std::vector<std::string>{"sistem_bilgisi", "ag_tani", "web_erisim_tani", "ekran_goruntusu",
                                      "outlook_adres_defteri", "kurulu_programlar", "yazici_listesi",
                                      "disk_durumu", "bekleyen_yeniden_baslatma", "kaynak_kullanimi",
                                      "olay_gunlugu_ozeti", "posta_istemci_tani", "proxy_hosts_tani",
                                      "vpn_durumu", "program_kur", "ag_surucu_esle"}));
}

TEST(KayitDefteri, PencereGerektirenlerYalnizPencereyleDuyurulur) {
  const std::vector<std::string> pencereli = Yetenekler(true);
  const std::vector<std::string> penceresiz = Yetenekler(false);
  EXPECT_EQ(pencereli.size(), 16u);
  // 16 minus the three names checked below gives 13.
  EXPECT_EQ(penceresiz.size(), 13u);
  for (const char* ad : {"ekran_goruntusu", "program_kur", "ag_surucu_esle"}) {
    EXPECT_NE(std::find(pencereli.begin(), pencereli.end(), ad), pencereli.end()) << ad;
    EXPECT_EQ(std::find(penceresiz.begin(), penceresiz.end(), ad), penceresiz.end()) << ad;
  }
}

TEST(KayitDefteri, IkinciOnayYalnizMakineyiDegistirenlerde) {
  for (const auto& k : KomutKayitlari()) {
    // Exactly those two records carry ikinciOnay; every other record has nullptr.
    EXPECT_EQ(k.ikinciOnay != nullptr, k.ad == "program_kur" || k.ad == "ag_surucu_esle") << k.ad;
  }
  const IkinciOnay* onay = KomutKaydiBul("program_kur")->ikinciOnay;
  // The subject is the same whatever the package argument is, and with no arguments.
  EXPECT_EQ(onay->konu({{"paket", "bilinmeyen"}}), "Program");
  EXPECT_EQ(onay->konu({}), "Program");
  // A known package name is turned into its display name inside the question text.
  EXPECT_EQ(onay->soru({{"paket", "sumatrapdf"}}),
            "Vori destek isteği\n\nSumatraPDF programı bilgisayarınıza kurulacak (Velnor onaylı katalogdan, "
            "sizin hesabınıza).\n\nKurulumu onaylıyor musunuz?");
  EXPECT_STREQ(onay->ret, "kurulum_reddedildi");
  EXPECT_STREQ(KomutKaydiBul("ag_surucu_esle")->ikinciOnay->ret, "esleme_reddedildi");
}

TEST(KayitDefteri, YerelServislerHerIsleyicininOkuyucusunuKurar) {
  const Servisler s = YerelServisler();
  EXPECT_NE(s.Al<SistemOkuyucu>(), nullptr);
  EXPECT_NE(s.Al<AgServisi>(), nullptr);
}

}  // namespace
}  // namespace yorvel::komut
