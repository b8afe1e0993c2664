/*
 * Tests the command executor. Each Yurut call is expected to give exactly one result record that
 * carries the command's own session and command IDs. Parameters are checked against the command's
 * schema before any handler runs; a mismatch gives "gecersiz_parametre" and never reaches the
 * network fake. A catalog command with no handler, or an executor built without services, gives
 * "desteklenmiyor". kisaltMetin is checked to cut text at 500 code points without splitting a
 * UTF-8 sequence.
 */
#include "komut/yurutucu.h"

#include <gtest/gtest.h>

#include "komut/defter.h"
#include "ortak/hata_eslesme.h"
#include "protokol/katalog.h"
#include "sahte.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

using test::KomutYap;
using test::SahteAg;
using test::SahteServisler;
using test::SahteSistem;

// Builds an executor over a fresh fake system and the given network fake, so a test can keep its
// own handle to the fake and later see, through sorulanlar, whether any handler asked it anything.
YurutucuPtr sahteYurutucu(std::shared_ptr<SahteAg> ag = std::make_shared<SahteAg>()) {
  return YeniYurutucu(false, SahteServisler(std::make_shared<SahteSistem>(), std::move(ag)));
}

// A refused or failed record carries only the identifiers and its code.
void yalnizHata(const std::vector<protokol::Sonuc>& sonuclar, std::string_view kod) {
  // The ASSERT leaves this helper early when the count is wrong, so the indexing below never reads
  // an empty vector.
  ASSERT_EQ(sonuclar.size(), 1u);
  const auto& s = sonuclar[0];
  EXPECT_EQ(s.OturumID, "oturum-1");
  EXPECT_EQ(s.KomutID, "komut-7");
  EXPECT_FALSE(s.Ok);
  EXPECT_EQ(s.Hata, kod);
  EXPECT_TRUE(s.Alanlar.empty());
  EXPECT_TRUE(s.Ozet.empty());
  // Even a failure record with empty fields and summary must pass Dogrula, so error records stay
  // valid protocol records.
  EXPECT_TAMAM(s.Dogrula());
}

// Each case is either an unknown name or breaks ag_tani's schema: an extra "zaman", a missing
// "port", the port given as the text "443", or an upper-case host. A new network fake per case
// lets the empty sorulanlar show that no handler ran.
TEST(Yurutucu, ParametreDenetimiIsleyicidenOnceGelir) {
  const struct {
    const char* ad;
    protokol::Harita parametreler;
  } durumlar[] = {
      {"bilinmeyen_komut", {}},
      {"SISTEM_BILGISI", {}},  // names are case-sensitive
      {"", {}},
      {"sistem_bilgisi", {{"x", 1}}},
      {"ag_tani", {{"hedef", "example.com"}, {"port", 443}, {"zaman", 5}}},
      {"ag_tani", {{"hedef", "example.com"}}},
      {"ag_tani", {{"hedef", "example.com"}, {"port", "443"}}},
      {"ag_tani", {{"hedef", "Example.com"}, {"port", 443}}},
      {"vpn_durumu", {{"hedef", "x"}}},  // no handler yet, but the parameters are checked first
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    auto ag = std::make_shared<SahteAg>();
    auto y = sahteYurutucu(ag);
    yalnizHata(y->Yurut(Baglam::Arka(), KomutYap(d.ad, d.parametreler)), "gecersiz_parametre");
    EXPECT_TRUE(ag->sorulanlar.empty());
  }
}

// Walks the whole catalog and skips commands that have a registered handler. It also skips
// commands whose required parameters make an empty call fail as gecersiz_parametre, since those
// never reach the handler check. denenen counts the commands actually tried, and zero of them
// turns the test into a skip.
TEST(Yurutucu, IsleyicisiOlmayanKatalogKomutuDesteklenmiyor) {
  int denenen = 0;
  for (const auto& tanim : protokol::KomutKatalogu()) {
    const KomutKaydi* kayit = KomutKaydiBul(tanim.ad);
    if (kayit != nullptr && kayit->isleyici != nullptr) continue;
    // Commands without parameters reach the handler guard with an empty parameter object.
    auto y = sahteYurutucu();
    const auto sonuclar = y->Yurut(Baglam::Arka(), KomutYap(std::string(tanim.ad)));
    if (sonuclar.size() == 1 && sonuclar[0].Hata == "gecersiz_parametre") continue;
    SCOPED_TRACE(tanim.ad);
    yalnizHata(sonuclar, "desteklenmiyor");
    ++denenen;
  }
  if (denenen == 0) GTEST_SKIP() << "every command has its handler";
}

// With an empty Servisler, even valid parameters (ag_tani with a host and port 443) end as
// desteklenmiyor rather than reaching a handler.
TEST(Yurutucu, EksikServisDesteklenmiyor) {
  auto y = YeniYurutucu(false, Servisler{});
  yalnizHata(y->Yurut(Baglam::Arka(), KomutYap("sistem_bilgisi")), "desteklenmiyor");
  yalnizHata(y->Yurut(Baglam::Arka(),
                      KomutYap("ag_tani", {{"hedef", "example.com"}, {"port", 443}})),
             "desteklenmiyor");
}

// Identifiers set by hand on the command must come back unchanged on the success record.
TEST(Yurutucu, KayitlarKomutunKimlikleriniTasir) {
  auto y = sahteYurutucu();
  auto k = KomutYap("sistem_bilgisi", {});
  k.OturumID = "o-42";
  k.KomutID = "k-9";
  const auto sonuclar = y->Yurut(Baglam::Arka(), k);
  ASSERT_EQ(sonuclar.size(), 1u);
  EXPECT_EQ(sonuclar[0].OturumID, "o-42");
  EXPECT_EQ(sonuclar[0].KomutID, "k-9");
  EXPECT_TRUE(sonuclar[0].Ok);
  EXPECT_TRUE(sonuclar[0].Hata.empty());
  EXPECT_TAMAM(sonuclar[0].Dogrula());
}

// Cases around the 500-code-point bound. s600 is 600 two-byte "ş", so 500 code points are its
// first 1000 bytes. emoji is 499 'x' followed by one four-byte code point, so the cut keeps 503
// bytes and drops "yz". Invalid bytes count one each: 499 'a' plus 0xFF already make 500, so 0xFE
// is dropped.
TEST(KisaltMetin, IlkBesYuzKodNoktasiniTutar) {
  const std::string ascii500(500, 'a');
  const std::string s600 = [] {
    std::string s;
    for (int i = 0; i < 600; ++i) s += "ş";  // two bytes each
    return s;
  }();
  const std::string emoji = [] {
    std::string s(499, 'x');
    return s + "\xF0\x9F\x98\x80" + "yz";  // the 500th code point takes four bytes
  }();
  const struct {
    const char* ad;
    std::string girdi;
    std::string beklenen;
  } durumlar[] = {
      {"bos", "", ""},
      {"kisa", "İşletim sistemi", "İşletim sistemi"},
      {"tam sinir", ascii500, ascii500},
      {"bir fazla", ascii500 + "b", ascii500},
      {"iki baytlik", s600, s600.substr(0, 1000)},
      {"dort baytlik son", emoji, emoji.substr(0, 503)},
      // each invalid byte counts as one code point and is kept as it is
      {"gecersiz baytlar", std::string(499, 'a') + "\xFF\xFE", std::string(499, 'a') + "\xFF"},
      // a sequence cut short by the end of the text is not split either
      {"yarim dizi", std::string(499, 'a') + "\xE2\x80", std::string(499, 'a') + "\xE2"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    const auto cikti = kisaltMetin(d.girdi);
    EXPECT_EQ(cikti, d.beklenen);
    // Whatever the input, the output never exceeds kOzetSiniri code points as KodNoktasiSayisi
    // counts them.
    EXPECT_LE(KodNoktasiSayisi(cikti), kOzetSiniri);
  }
}

}  // namespace
}  // namespace yorvel::komut
