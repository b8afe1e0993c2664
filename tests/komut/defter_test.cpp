/*
 * Tests the command registry against the protocol catalogue. It checks that the registry holds one
 * entry per catalogue command, found by name, and that capabilities are announced in catalogue
 * order. It also checks that a second confirmation exists exactly on the commands that change the
 * machine, and that local services supply the readers the handlers need.
 */
#include "komut/defter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "komut/ag_tani/ag.h"
#include "komut/sistem_bilgisi/sistem.h"
#include "ortak/hata_eslesme.h"
#include "protokol/katalog.h"
#include "protokol/mesaj.h"

namespace yorvel::komut {
namespace {

TEST(KayitDefteri, KatalogunHerKomutunuBirKezTutar) {
  const auto& kayitlar = KomutKayitlari();
  std::set<std::string_view> katalogAdlari, kayitAdlari;
  for (const auto& t : protokol::KomutKatalogu()) katalogAdlari.insert(t.ad);
  for (const auto& k : kayitlar) {
    // A name registered twice fails here, and the lookup must return the address of this very
    // entry in the list.
    EXPECT_TRUE(kayitAdlari.insert(k.ad).second) << "twice: " << k.ad;
    EXPECT_EQ(KomutKaydiBul(k.ad), &k);
  }
  // Set equality means no catalogue command lacks an entry and no entry lies outside the
  // catalogue.
  EXPECT_EQ(kayitAdlari, katalogAdlari);
  EXPECT_EQ(KomutKaydiBul("format_c"), nullptr);
  EXPECT_EQ(KomutKaydiBul(""), nullptr);
}

// The capabilities go out in the list's order; the names announced so far keep their places, so
// that a new command joins at the end of the registration frame.
TEST(KayitDefteri, YeteneklerListeninSirasiylaDuyurulur) {
  const std::vector<std::string> pencereli = Yetenekler(true);
  // Passing false leaves out commands whose catalogue entry needs a window and keeps the rest in
  // order.
  const std::vector<std::string> penceresiz = Yetenekler(false);
  std::vector<std::string> hepsi, pencereGerekmeyen;
  for (const auto& t : protokol::KomutKatalogu()) {
    hepsi.emplace_back(t.ad);
    if (!t.pencereGerekir) pencereGerekmeyen.emplace_back(t.ad);
  }
  EXPECT_EQ(pencereli, hepsi);
  EXPECT_EQ(penceresiz, pencereGerekmeyen);
  // The agent's own registration passes the protocol's check, however long the list grows.
  protokol::Kayit kayit;
  kayit.Proto = 1;
  kayit.Pubkey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  kayit.Platform = "windows";
  kayit.Ad = "pc";
  kayit.Surum = "1";
  kayit.Yetenekler = pencereli;
  EXPECT_TAMAM(kayit.Dogrula());

  // Positions announced so far are fixed, so a new command may only join after them.
  const std::vector<std::string> ilkDuyurulanlar = {
      "sistem_bilgisi", "ag_tani", "web_erisim_tani", "ekran_goruntusu", "outlook_adres_defteri",
      "kurulu_programlar", "yazici_listesi", "disk_durumu", "bekleyen_yeniden_baslatma", "kaynak_kullanimi",
      "olay_gunlugu_ozeti", "posta_istemci_tani", "proxy_hosts_tani", "vpn_durumu", "program_kur",
      "ag_surucu_esle"};
  ASSERT_GE(pencereli.size(), ilkDuyurulanlar.size());
  EXPECT_TRUE(std::equal(ilkDuyurulanlar.begin(), ilkDuyurulanlar.end(), pencereli.begin()));
  // These three are withheld when there is no window.
  for (const char* ad : {"ekran_goruntusu", "program_kur", "ag_surucu_esle"}) {
    EXPECT_EQ(std::find(penceresiz.begin(), penceresiz.end(), ad), penceresiz.end()) << ad;
  }
}

TEST(KayitDefteri, IkinciOnayYalnizMakineyiDegistirenlerde) {
  for (const auto& k : KomutKayitlari()) {
    // A second confirmation is present exactly when the protocol says the command changes the
    // machine.
    EXPECT_EQ(k.ikinciOnay != nullptr, protokol::KomutDegistirir(k.ad)) << k.ad;
  }
  const IkinciOnay* onay = KomutKaydiBul("program_kur")->ikinciOnay;
  // The subject is "Program" whatever the package, even with none given, while the question names
  // the package in its display form.
  EXPECT_EQ(onay->konu({{"paket", "bilinmeyen"}}), "Program");
  EXPECT_EQ(onay->konu({}), "Program");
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
