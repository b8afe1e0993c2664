/*
 * Tests KararUret, which turns the presenter's answer into a decision for one session. A locked
 * state refuses with "kilitli" without asking, even when the interface is unusable. An unusable or
 * missing interface gives "gosterilemedi", and so does any answer value outside the known ones.
 * Every decision keeps the session ID and must pass its own Dogrula.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baglanti/karar.h"
#include "ortak/hata_eslesme.h"
#include "ortak/sahte_arayuz.h"

namespace yorvel::baglanti {
namespace {

using yorvel::test::SahteArayuz;

TEST(KararUret, OnayCevabiKarara) {
  const struct {
    const char* ad;
    bool kilitli;
    bool kullanilabilir;
    ui::OnaySonucu cevap;
    bool onay;
    const char* neden;
    bool soruldu;
  } durumlar[] = {
      {"kabul", false, true, ui::OnayKabul, true, "", true},
      {"ret", false, true, ui::OnayRet, false, "kullanici", true},
      {"zaman asimi", false, true, ui::OnayZamanAsimi, false, "zaman_asimi", true},
      {"gosterilemedi", false, true, ui::OnayGosterilemedi, false, "gosterilemedi", true},
      {"bilinmeyen deger", false, true, static_cast<ui::OnaySonucu>(7), false, "gosterilemedi", true},
      {"negatif deger", false, true, static_cast<ui::OnaySonucu>(-1), false, "gosterilemedi", true},
      {"kullanilamaz", false, false, ui::OnayKabul, false, "gosterilemedi", false},
      {"kilitli", true, true, ui::OnayKabul, false, "kilitli", false},
      {"kilitli ve kullanilamaz", true, false, ui::OnayKabul, false, "kilitli", false},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteArayuz arayuz;
    arayuz.kullanilabilir = d.kullanilabilir;
    arayuz.cevap = d.cevap;
    // A one-minute context, cancelled right after the call; the presenter must receive this very
    // context.
    auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(), std::chrono::minutes(1));
    const auto karar = KararUret(baglam, &arayuz, "oturum-3", "Destek ekibi bağlanmak istiyor", d.kilitli);
    iptal();
    EXPECT_EQ(karar.OturumID, "oturum-3");
    EXPECT_EQ(karar.Onay, d.onay);
    EXPECT_EQ(karar.Neden, d.neden);
    EXPECT_TAMAM(karar.Dogrula());
    // Asked only when not locked and usable, with the question text passed through unchanged.
    if (d.soruldu) {
      EXPECT_EQ(arayuz.Sorular(), std::vector<std::string>{"Destek ekibi bağlanmak istiyor"});
      EXPECT_EQ(arayuz.SonSoruBaglami(), baglam);
    } else {
      EXPECT_TRUE(arayuz.Sorular().empty());
    }
  }
}

TEST(KararUret, ArayuzYoksaGosterilemedi) {
  const auto karar = KararUret(Baglam::Arka(), nullptr, "oturum-4", "metin", false);
  EXPECT_EQ(karar.OturumID, "oturum-4");
  EXPECT_FALSE(karar.Onay);
  EXPECT_EQ(karar.Neden, "gosterilemedi");
  // With no interface at all, locked still takes precedence over gosterilemedi.
  EXPECT_EQ(KararUret(Baglam::Arka(), nullptr, "oturum-4", "metin", true).Neden, "kilitli");
}

}  // namespace
}  // namespace yorvel::baglanti
