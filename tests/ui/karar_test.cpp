/*
 * Checks that KararUret turns the interface's answer, the locked flag and the interface's
 * availability into a decision carrying the session id, Onay and Neden, and that the decision
 * passes Dogrula. The fake interface records each question and the context it was asked with. The
 * test therefore also proves that the question is asked only when the session is unlocked and the
 * interface is usable, and that it is asked with the caller's context.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ortak/hata_eslesme.h"
#include "ortak/sahte_arayuz.h"
#include "ui/arayuz.h"

namespace yorvel::ui {
namespace {

using yorvel::test::SahteArayuz;

TEST(KararUret, OnayCevabiKarara) {
  // soruldu says whether the question must reach the interface; the out-of-range answers 7 and -1
  // must fall back to gosterilemedi, and a lock outranks an unusable interface.
  const struct {
    const char* ad;
    bool kilitli;
    bool kullanilabilir;
    OnaySonucu cevap;
    bool onay;
    const char* neden;
    bool soruldu;
  } durumlar[] = {
      {"kabul", false, true, OnayKabul, true, "", true},
      {"ret", false, true, OnayRet, false, "kullanici", true},
      {"zaman asimi", false, true, OnayZamanAsimi, false, "zaman_asimi", true},
      {"gosterilemedi", false, true, OnayGosterilemedi, false, "gosterilemedi", true},
      {"bilinmeyen deger", false, true, static_cast<OnaySonucu>(7), false, "gosterilemedi", true},
      {"negatif deger", false, true, static_cast<OnaySonucu>(-1), false, "gosterilemedi", true},
      {"kullanilamaz", false, false, OnayKabul, false, "gosterilemedi", false},
      {"kilitli", true, true, OnayKabul, false, "kilitli", false},
      {"kilitli ve kullanilamaz", true, false, OnayKabul, false, "kilitli", false},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteArayuz arayuz;
    arayuz.kullanilabilir = d.kullanilabilir;
    arayuz.cevap = d.cevap;
    auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(), std::chrono::minutes(1));
    const auto karar = KararUret(baglam, &arayuz, "oturum-3", "Destek ekibi bağlanmak istiyor", d.kilitli);
    // Releases the timed context once the decision is made.
    iptal();
    EXPECT_EQ(karar.OturumID, "oturum-3");
    EXPECT_EQ(karar.Onay, d.onay);
    EXPECT_EQ(karar.Neden, d.neden);
    EXPECT_TAMAM(karar.Dogrula());
    if (d.soruldu) {
      EXPECT_EQ(arayuz.Sorular(), std::vector<std::string>{"Destek ekibi bağlanmak istiyor"});
      // The interface must receive the very context passed to KararUret.
      EXPECT_EQ(arayuz.SonSoruBaglami(), baglam);
    } else {
      EXPECT_TRUE(arayuz.Sorular().empty());
    }
  }
}

TEST(KararUret, ArayuzYoksaGosterilemedi) {
  // A null interface is treated like an unusable one: gosterilemedi, except when locked, where
  // kilitli takes precedence.
  const auto karar = KararUret(Baglam::Arka(), nullptr, "oturum-4", "metin", false);
  EXPECT_EQ(karar.OturumID, "oturum-4");
  EXPECT_FALSE(karar.Onay);
  EXPECT_EQ(karar.Neden, "gosterilemedi");
  EXPECT_EQ(KararUret(Baglam::Arka(), nullptr, "oturum-4", "metin", true).Neden, "kilitli");
}

}  // namespace
}  // namespace yorvel::ui
