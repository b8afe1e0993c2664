// Real zenity windows on a private Xvfb display, answered with xdotool the way a user would (the
// keyboard or the mouse for the buttons, WM_DELETE_WINDOW for the title bar's close button) or
// ended the way another client of the display or of the machine can (XDestroyWindow, SIGKILL).
// Skipped when Xvfb, zenity or xdotool is missing.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ortak/sanal_ekran_linux.h"
#include "ui/zenity_arayuz.h"

namespace yorvel::ui {
namespace {

using namespace std::chrono_literals;
using yorvel::test::SanalEkran;

const std::string kBaslik(kVarsayilanBaslik);

class ZenityPencere : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ekran_ = SanalEkran::Baslat(neden_, {"zenity", "xdotool"}).release();
    if (ekran_ == nullptr) return;
    ekran_->Sec();  // zenity opens its windows there
    arayuz_ = new ZenityArayuz(platform::YerelSurecCalistirici());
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

// What happens to a window, by the user or by another client of the display.
enum class Eylem { Tus, Tik, KapatIstegi, YokEt, SureciOldur };

struct PencereEylemi {
  const char* ad;
  Eylem eylem;
  std::vector<std::string> tuslar = {};  // Eylem::Tus
  int dugme = 0;                         // Eylem::Tik: which of the two buttons, from the left
};

void uygula(SanalEkran& ekran, unsigned long p, const PencereEylemi& e) {
  switch (e.eylem) {
    case Eylem::Tus: ekran.Tusla(p, e.tuslar); break;
    case Eylem::Tik: ekran.Tikla(p, e.dugme, 2); break;
    case Eylem::KapatIstegi: ekran.KapatIstegi(p); break;
    case Eylem::YokEt: ekran.YokEt(p); break;
    case Eylem::SureciOldur: ekran.SureciOldur(p); break;
  }
}

// Only a press of "Kabul et" accepts: a window destroyed or killed from outside answers nothing.
TEST_F(ZenityPencere, OnayYalnizcaKabulDugmesiyle) {
  const struct {
    PencereEylemi e;
    OnaySonucu beklenen;
  } durumlar[] = {
      {{"Kabul et'e tık", Eylem::Tik, {}, 1}, OnayKabul},
      {{"Tab, Enter", Eylem::Tus, {"Tab", "Return"}}, OnayKabul},
      {{"Reddet'e tık", Eylem::Tik, {}, 0}, OnayRet},
      {{"Enter", Eylem::Tus, {"Return"}}, OnayRet},  // "Reddet" has the focus
      {{"boşluk", Eylem::Tus, {"space"}}, OnayRet},
      {{"Escape", Eylem::Tus, {"Escape"}}, OnayRet},
      {{"başlık çubuğu", Eylem::KapatIstegi}, OnayRet},
      {{"xdotool windowclose", Eylem::YokEt}, OnayGosterilemedi},
      {{"kill -9", Eylem::SureciOldur}, OnayGosterilemedi},
  };
  for (const auto& d : durumlar) {
    const BaglamPtr sinir = Baglam::Sureli(Baglam::Arka(), 20s).first;  // each case on its own
    EXPECT_EQ(soruYanitla(sinir,
                          [&](unsigned long p) {
                            if (d.beklenen == OnayKabul && d.e.eylem == Eylem::Tik) ekran_->Goruntu("onay");
                            uygula(*ekran_, p, d.e);
                          }),
              d.beklenen)
        << d.e.ad;
    EXPECT_TRUE(ekran_->PencereKalmadi(kBaslik)) << d.e.ad;
  }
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

// "Kapat" ends the program, so only its press may read as "Kapat"; a window destroyed or killed
// from outside is no choice (with an error that says how it ended).
TEST_F(ZenityPencere, KodPenceresiDugmeleri) {
  const struct {
    PencereEylemi e;
    KodSonucu beklenen;
    bool hata;
  } durumlar[] = {
      {{"Kapat'a tık", Eylem::Tik, {}, 0}, KodKapat, false},
      {{"Enter", Eylem::Tus, {"Return"}}, KodKapat, false},  // "Kapat" has the focus
      {{"Yeni kod üret'e tık", Eylem::Tik, {}, 1}, KodYenile, false},
      {{"Tab, Enter", Eylem::Tus, {"Tab", "Return"}}, KodYenile, false},
      {{"Escape", Eylem::Tus, {"Escape"}}, KodSecimYok, false},
      {{"başlık çubuğu", Eylem::KapatIstegi}, KodSecimYok, false},
      {{"xdotool windowclose", Eylem::YokEt}, KodSecimYok, true},
      {{"kill -9", Eylem::SureciOldur}, KodSecimYok, true},
  };
  for (const auto& d : durumlar) {
    const BaglamPtr sinir = Baglam::Sureli(Baglam::Arka(), 20s).first;  // each case on its own
    auto sonuc = std::async(std::launch::async,
                            [&] { return arayuz_->KodGoster(sinir, "123 456\nmavi-deniz"); });
    auto p = ekran_->YeniPencereBekle(kBaslik);
    ASSERT_NE(p, 0u) << d.e.ad;
    if (d.beklenen == KodYenile && d.e.eylem == Eylem::Tik) ekran_->Goruntu("kod");
    uygula(*ekran_, p, d.e);
    auto [s, h] = sonuc.get();
    EXPECT_EQ(s, d.beklenen) << d.e.ad;
    EXPECT_EQ(static_cast<bool>(h), d.hata) << d.e.ad << ": " << h.Metin();
    EXPECT_TRUE(ekran_->PencereKalmadi(kBaslik)) << d.e.ad;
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
