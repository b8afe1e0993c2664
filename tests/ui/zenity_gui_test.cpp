// Real zenity windows on a private Xvfb display, answered with xdotool the way a user would: the
// keyboard for the buttons, WM_DELETE_WINDOW for the title bar's close button. Skipped when Xvfb,
// zenity or xdotool is missing.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "gui_ortam.h"
#include "ui/zenity_arayuz.h"

namespace yorvel::ui {
namespace {

using namespace std::chrono_literals;
using test::SanalEkran;

const std::string kBaslik(kVarsayilanBaslik);

class ZenityPencere : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ekran_ = SanalEkran::Baslat(neden_).release();
    if (ekran_ != nullptr) arayuz_ = new ZenityArayuz(platform::YerelSurecCalistirici());
  }
  static void TearDownTestSuite() {
    delete arayuz_;
    delete ekran_;
    arayuz_ = nullptr;
    ekran_ = nullptr;
  }
  void SetUp() override {
    if (ekran_ == nullptr) GTEST_SKIP() << "pencere denemesi yapılamıyor: " << neden_;
    ASSERT_TRUE(arayuz_->Kullanilabilir());
  }
  void TearDown() override {
    if (ekran_ != nullptr) {
      EXPECT_TRUE(ekran_->PencereKalmadi(kBaslik)) << "açık pencere kaldı";
    }
  }

  // The consent question, answered by `cevap` once its window shows.
  template <class Cevap>
  OnaySonucu soruYanitla(const BaglamPtr& baglam, Cevap cevap) {
    auto sonuc = std::async(std::launch::async, [&] { return arayuz_->Onay(baglam, soru_); });
    auto p = ekran_->YeniPencereBekle(kBaslik);
    EXPECT_NE(p, 0u);
    if (p != 0) cevap(p);
    return sonuc.get();
  }

  static inline SanalEkran* ekran_ = nullptr;
  static inline ZenityArayuz* arayuz_ = nullptr;
  static inline std::string neden_;
  // Every call of a test ends within a minute even when a step of the test fails.
  const BaglamPtr sinir_ = Baglam::Sureli(Baglam::Arka(), 60s).first;
  const std::string soru_ =
      "Velnor destek masası bilgisayarınızda tanılama yapmak istiyor.\n\n"
      "Operatör: <b>Ayşe</b> — yazıcı sorunu\nKomutlar: sistem_bilgisi, yazicilar\n\n"
      "Kabul ediyor musunuz?";
};

TEST_F(ZenityPencere, OnayDugmeleri) {
  EXPECT_EQ(soruYanitla(sinir_,
                        [&](unsigned long p) {
                          ekran_->Goruntu("onay");
                          ekran_->Tusla(p, {"Tab", "Return"});
                        }),
            OnayKabul);
  // Enter on a fresh question presses its default button, "Reddet".
  EXPECT_EQ(soruYanitla(sinir_, [&](unsigned long p) { ekran_->Tusla(p, {"Return"}); }),
            OnayRet);
  EXPECT_EQ(soruYanitla(sinir_, [&](unsigned long p) { ekran_->KapatIstegi(p); }), OnayRet);
}

TEST_F(ZenityPencere, OnayBaglamBitinceKapanir) {
  auto [sureli, i1] = Baglam::Sureli(sinir_, 3s);
  EXPECT_EQ(soruYanitla(sureli, [](unsigned long) {}), OnayZamanAsimi);
  EXPECT_TRUE(ekran_->PencereKalmadi(kBaslik));

  auto [iptalli, iptal] = Baglam::Iptalli(sinir_);
  EXPECT_EQ(soruYanitla(iptalli, [&, i = iptal](unsigned long) { i(); }), OnayGosterilemedi);
}

TEST_F(ZenityPencere, IkiSoruSirayla) {
  auto birinci = std::async(std::launch::async, [&] { return arayuz_->Onay(sinir_, "1"); });
  auto p1 = ekran_->YeniPencereBekle(kBaslik);
  ASSERT_NE(p1, 0u);
  auto ikinci = std::async(std::launch::async, [&] { return arayuz_->Onay(sinir_, "2"); });
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(ekran_->Pencereler(kBaslik).size(), 1u);  // the second waits for the first
  ekran_->Tusla(p1, {"Tab", "Return"});
  EXPECT_EQ(birinci.get(), OnayKabul);
  auto p2 = ekran_->YeniPencereBekle(kBaslik);  // the first has gone: its id may come back
  ASSERT_NE(p2, 0u);
  ekran_->Tusla(p2, {"Return"});
  EXPECT_EQ(ikinci.get(), OnayRet);
}

TEST_F(ZenityPencere, KodPenceresiDugmeleri) {
  const struct {
    const char* ad;
    std::vector<std::string> tuslar;  // empty: closed through the title bar
    KodSonucu beklenen;
  } durumlar[] = {
      {"Yeni kod üret", {"Tab", "Return"}, KodYenile},
      {"Kapat (Enter)", {"Return"}, KodKapat},
      {"başlık çubuğu", {}, KodSecimYok},
  };
  for (const auto& d : durumlar) {
    auto sonuc = std::async(std::launch::async,
                            [&] { return arayuz_->KodGoster(sinir_, "123 456\nmavi-deniz"); });
    auto p = ekran_->YeniPencereBekle(kBaslik);
    ASSERT_NE(p, 0u) << d.ad;
    if (d.beklenen == KodYenile) ekran_->Goruntu("kod");
    if (d.tuslar.empty())
      ekran_->KapatIstegi(p);
    else
      ekran_->Tusla(p, d.tuslar);
    auto [s, h] = sonuc.get();
    EXPECT_EQ(s, d.beklenen) << d.ad;
    EXPECT_FALSE(h) << d.ad << ": " << h.Metin();
    EXPECT_TRUE(ekran_->PencereKalmadi(kBaslik)) << d.ad;
  }
}

TEST_F(ZenityPencere, YeniKodPenceresiEskisininYerineGecer) {
  auto [eski, iptal] = Baglam::Iptalli(sinir_);
  auto birinci = std::async(std::launch::async, [&, b = eski] { return arayuz_->KodGoster(b, "111 111"); });
  auto p1 = ekran_->YeniPencereBekle(kBaslik);
  ASSERT_NE(p1, 0u);
  // A consent question may come up while the code window is open.
  auto soru = std::async(std::launch::async, [&] { return arayuz_->Onay(sinir_, "soru"); });
  auto ps = ekran_->YeniPencereBekle(kBaslik, {p1});
  ASSERT_NE(ps, 0u);
  EXPECT_EQ(ekran_->Pencereler(kBaslik).size(), 2u);
  ekran_->Goruntu("kod_ve_onay");
  ekran_->Tusla(ps, {"Return"});
  EXPECT_EQ(soru.get(), OnayRet);

  iptal();  // a new code arrived
  auto [s1, h1] = birinci.get();
  EXPECT_EQ(s1, KodSecimYok);
  EXPECT_FALSE(h1);
  EXPECT_TRUE(ekran_->PencereKalmadi(kBaslik));

  auto ikinci = std::async(std::launch::async, [&] { return arayuz_->KodGoster(sinir_, "222 222"); });
  auto p2 = ekran_->YeniPencereBekle(kBaslik);
  ASSERT_NE(p2, 0u);
  ekran_->Tusla(p2, {"Return"});
  EXPECT_EQ(ikinci.get().first, KodKapat);
}

TEST_F(ZenityPencere, BilgiKutusu) {
  auto sonuc = std::async(std::launch::async,
                          [&] { return arayuz_->Bilgi("Velnor uzak destek zaten çalışıyor."); });
  auto p = ekran_->YeniPencereBekle(kBaslik);
  ASSERT_NE(p, 0u);
  ekran_->Goruntu("bilgi");
  ekran_->Tusla(p, {"Return"});
  EXPECT_FALSE(sonuc.get());
}

TEST_F(ZenityPencere, OturumPenceresi) {
  auto pencere = arayuz_->OturumAc("");
  ASSERT_TRUE(pencere) << pencere.hata().Metin();
  auto p = ekran_->YeniPencereBekle(kBaslik);
  ASSERT_NE(p, 0u);
  ekran_->Goruntu("oturum_ilk");
  EXPECT_FALSE((*pencere)->Durum("Ekran görüntüsü alınıyor…\n100"));
  std::this_thread::sleep_for(500ms);
  ekran_->Goruntu("oturum_durum");
  EXPECT_FALSE((*pencere)->Kesildi()->Verildi());
  EXPECT_FALSE((*pencere)->Kapat());
  EXPECT_TRUE((*pencere)->Kesildi()->Verildi());
  EXPECT_TRUE(ekran_->PencereKalmadi(kBaslik));
  EXPECT_TRUE((*pencere)->Durum("sonra"));
}

TEST_F(ZenityPencere, OturumPenceresiniKullaniciKeser) {
  for (bool baslikCubugu : {false, true}) {
    auto pencere = arayuz_->OturumAc("Velnor uzak destek");
    ASSERT_TRUE(pencere) << pencere.hata().Metin();
    auto p = ekran_->YeniPencereBekle(kBaslik);
    ASSERT_NE(p, 0u);
    if (baslikCubugu)
      ekran_->KapatIstegi(p);
    else
      ekran_->Tusla(p, {"Return"});  // "Kes" has the focus: the OK button stays disabled
    EXPECT_TRUE((*pencere)->Kesildi()->Bekle(10s)) << baslikCubugu;
    EXPECT_TRUE((*pencere)->Durum("sonra"));
    EXPECT_FALSE((*pencere)->Kapat()) << baslikCubugu;
  }
}

}  // namespace
}  // namespace yorvel::ui
