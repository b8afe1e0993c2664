#include "ajan/kod_yonetici.h"

#include <gtest/gtest.h>

#include <atomic>

#include "ortak/gunluk_yakalayici.h"
#include "ortak/sahte_arayuz.h"
#include "ortak/sahte_saat.h"

namespace yorvel::ajan {
namespace {

using yorvel::test::GunlukYakalayici;
using yorvel::test::SahteArayuz;

struct Duzenek {
  std::shared_ptr<test::SahteSaat> saat = std::make_shared<test::SahteSaat>();
  std::shared_ptr<SahteArayuz> arayuz = std::make_shared<SahteArayuz>();
  GunlukYakalayici log;
  std::shared_ptr<kodYonetici> sunucu;
  std::pair<BaglamPtr, IptalFn> surec = Baglam::Iptalli(Baglam::Arka(saat));
  std::atomic<int> yeniKod{0};

  explicit Duzenek(bool konsol = false) {
    sunucu = yeniKodYonetici(arayuz, konsol, log.Ptr());
    sunucu->istemciAta([this] { ++yeniKod; });
    sunucu->cikisAta(surec.second);
  }
  ~Duzenek() {
    surec.second();
    sunucu.reset();  // joins the loop
  }
};

TEST(KodYonetici, KuyruktakiKodlarSirayla_BesinciDusar) {
  Duzenek d;
  for (const char* kod : {"111111", "222222", "333333", "444444", "555555"}) d.sunucu->kodGeldi(kod);
  d.sunucu->baslat(d.surec.first);
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(d.arayuz->PencereBekle(static_cast<size_t>(i)));
    d.arayuz->Cevapla(ui::KodSecimYok);
  }
  ASSERT_TRUE(d.arayuz->KapanmaBekle());
  d.sunucu->kodGeldi("777777");
  ASSERT_TRUE(d.arayuz->PencereBekle(5));
  EXPECT_EQ(d.arayuz->Gosterilenler(),
            (std::vector<std::string>{"111 111", "222 222", "333 333", "444 444", "777 777"}));
}

TEST(KodYonetici, PencereGizlenirVeYeniKodlaGeriGelir) {
  Duzenek d;
  d.sunucu->baslat(d.surec.first);
  d.sunucu->takmaAdGeldi("ali123");
  d.sunucu->kodGeldi("123456");
  ASSERT_TRUE(d.arayuz->PencereBekle(1));
  d.sunucu->pencere(false);  // a session request withdraws the window
  ASSERT_TRUE(d.arayuz->KapanmaBekle());
  d.sunucu->kodGeldi("654321");
  ASSERT_TRUE(d.arayuz->PencereBekle(2));
  d.sunucu->yenidenGoster();  // a second start: the same code comes back in front
  ASSERT_TRUE(d.arayuz->PencereBekle(3));
  EXPECT_EQ(d.arayuz->Gosterilenler(),
            (std::vector<std::string>{"123 456\n\nTakma ad: ali123", "654 321\n\nTakma ad: ali123",
                                      "654 321\n\nTakma ad: ali123"}));
}

TEST(KodYonetici, IlkKayittanOnceGosterilecekKodYok) {
  Duzenek d;
  d.sunucu->baslat(d.surec.first);
  d.sunucu->yenidenGoster();
  d.sunucu->pencere(true);
  d.sunucu->kodGeldi("999999");
  ASSERT_TRUE(d.arayuz->PencereBekle(1));
  EXPECT_EQ(d.arayuz->Gosterilenler(), std::vector<std::string>{"999 999"});
}

TEST(KodYonetici, YeniKodDugmesiIstemciyeGider_KapatCikisiCagirir) {
  Duzenek d;
  d.sunucu->baslat(d.surec.first);
  d.sunucu->kodGeldi("123456");
  ASSERT_TRUE(d.arayuz->PencereBekle(1));
  d.arayuz->Cevapla(ui::KodYenile);
  ASSERT_TRUE(d.arayuz->KapanmaBekle());
  EXPECT_FALSE(d.surec.first->Bitti());
  d.sunucu->kodGeldi("222333");
  ASSERT_TRUE(d.arayuz->PencereBekle(2));
  EXPECT_EQ(d.yeniKod.load(), 1);
  d.arayuz->Cevapla(ui::KodKapat);
  EXPECT_TRUE(d.surec.first->Bekle(std::chrono::seconds(10)));
  EXPECT_NE(d.log.Hepsi().find("level=INFO msg=\"kullanıcı kod penceresini kapattı; uygulama kapatılıyor\""),
            std::string::npos)
      << d.log.Hepsi();
}

TEST(KodYonetici, PencereHatasiGunluktenSonraDonguSurer) {
  Duzenek d;
  d.arayuz->KodHatasiAyarla(Hata::Yeni("zenity yok"));
  d.sunucu->baslat(d.surec.first);
  d.sunucu->kodGeldi("123456");
  d.sunucu->kodGeldi("234567");
  ASSERT_TRUE(d.arayuz->PencereBekle(2));
  EXPECT_NE(d.log.Hepsi().find("msg=\"kod penceresi gösterilemedi\" hata=\"zenity yok\""), std::string::npos)
      << d.log.Hepsi();
}

TEST(KodYonetici, ArayuzYoksaDonguYok_KonsolaYazar) {
  Duzenek d(/*konsol=*/true);
  d.arayuz->kullanilabilir = false;
  d.sunucu->baslat(d.surec.first);
  testing::internal::CaptureStdout();
  d.sunucu->takmaAdGeldi("");
  d.sunucu->takmaAdGeldi("ali123");
  d.sunucu->kodGeldi("123456");
  d.sunucu->kodGeldi("12345");
  const std::string cikti = testing::internal::GetCapturedStdout();
  EXPECT_EQ(cikti, "Takma ad: ali123\nErişim kodu: 123 456\nErişim kodu: 12345\n");
  EXPECT_TRUE(d.arayuz->Gosterilenler().empty());
}

protokol::TakmaAdSonuc takmaAdSonucu(bool ok, const char* takmaAd, const char* neden = "") {
  protokol::TakmaAdSonuc s;
  s.Ok = ok;
  s.TakmaAd = takmaAd;
  s.Neden = neden;
  return s;
}

// How long a window that must not come is given to come anyway.
constexpr std::chrono::milliseconds kGelmemeli{300};

TEST(KodYonetici, TakmaAdSonucu) {
  const struct {
    bool ok;
    const char* takmaAd;
    const char* neden;
    const char* satir;
    const char* pencere;  // the window that takes the place of the one on screen, "" when it stays
  } durumlar[] = {
      {true, "", "", "Takma ad silindi.", "123 456"},
      {true, "veli42", "",
       "Takma ad kaydedildi: veli42 — telefonda ID yerine bu adı söyleyebilirsiniz.",
       "123 456\n\nTakma ad: veli42"},
      {true, "eski12", "", "Takma ad kaydedildi: eski12 — telefonda ID yerine bu adı söyleyebilirsiniz.", ""},
      {false, "veli42", "dolu", "Bu takma ad başka bir cihazda kayıtlı: veli42 — farklı bir ad deneyin.", ""},
      {false, "x", "gecersiz", "Takma ad geçersiz (4-20 harf/rakam, boşluk ve işaret yok).", ""},
  };
  for (const auto& c : durumlar) {
    SCOPED_TRACE(c.satir);
    Duzenek d;
    d.sunucu->takmaAdGeldi("eski12");
    d.sunucu->kodGeldi("123456");
    d.sunucu->baslat(d.surec.first);
    ASSERT_TRUE(d.arayuz->PencereBekle(1));
    testing::internal::CaptureStdout();
    d.sunucu->takmaAdSonuc(takmaAdSonucu(c.ok, c.takmaAd, c.neden));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.satir) + "\n");
    EXPECT_NE(d.log.Hepsi().find("msg=\"takma ad sonucu\" ok=" + std::string(c.ok ? "true" : "false")),
              std::string::npos);
    if (*c.pencere != '\0') {
      // Without anything from the user: the window with the old alias line is replaced.
      ASSERT_TRUE(d.arayuz->PencereBekle(2));
      EXPECT_EQ(d.arayuz->Gosterilenler(), (std::vector<std::string>{"123 456\n\nTakma ad: eski12", c.pencere}));
    } else {
      EXPECT_FALSE(d.arayuz->PencereBekle(2, kGelmemeli));
      EXPECT_EQ(d.sunucu->gosterimMetni("123456"), "123 456\n\nTakma ad: eski12");
    }
  }
}

// From the withdrawal of the window for a request until it is called back, nothing is shown, not
// even what was offered before the request came; then the latest code comes back, once.
TEST(KodYonetici, IstekSuresinceKodPenceresiGelmez) {
  Duzenek d;
  d.sunucu->baslat(d.surec.first);
  d.sunucu->kodGeldi("123456");
  ASSERT_TRUE(d.arayuz->PencereBekle(1));
  d.sunucu->kodGeldi("123456");  // a reconnection hands out the same code: it waits behind the window
  d.sunucu->pencere(false);
  ASSERT_TRUE(d.arayuz->KapanmaBekle());
  testing::internal::CaptureStdout();
  d.sunucu->takmaAdSonuc(takmaAdSonucu(true, "veli42"));
  (void)testing::internal::GetCapturedStdout();
  d.sunucu->yenidenGoster();
  d.sunucu->pencere(false);  // a second request while the first is on screen
  EXPECT_FALSE(d.arayuz->PencereBekle(2, kGelmemeli));

  d.sunucu->pencere(true);
  ASSERT_TRUE(d.arayuz->PencereBekle(2));
  d.arayuz->Cevapla(ui::KodSecimYok);
  EXPECT_FALSE(d.arayuz->PencereBekle(3, kGelmemeli));
  EXPECT_EQ(d.arayuz->Gosterilenler(),
            (std::vector<std::string>{"123 456", "123 456\n\nTakma ad: veli42"}));

  // A new registration comes on a new connection, which took the request's dialogs with it.
  d.sunucu->pencere(false);
  d.sunucu->kodGeldi("654321");
  ASSERT_TRUE(d.arayuz->PencereBekle(3));
  EXPECT_EQ(d.arayuz->Gosterilenler().back(), "654 321\n\nTakma ad: veli42");
}

// While the relay cannot be reached the window shows why instead of a code: after the start's
// wait without a registration, and at once when a registered connection drops. The next
// registration brings the code back; a session's end brings back whichever is current.
TEST(KodYonetici, BaglanamayincaKodYerineNedenGosterilir) {
  const std::string yok(SahteArayuz::kBaglantiYok);
  Duzenek d;
  d.sunucu->baslat(d.surec.first);
  d.sunucu->baglantiSorunu("Destek hizmetinin adresi bulunamadı.", false);
  ASSERT_TRUE(d.saat->BeklemeyiBekle(1));
  d.saat->Ilerlet(kodYonetici::kBaglanmaBeklemesi - std::chrono::seconds(1));
  d.sunucu->baglantiSorunu("Destek hizmeti cevap vermiyor.", false);
  d.saat->Ilerlet(std::chrono::seconds(1));
  ASSERT_TRUE(d.arayuz->PencereBekle(1));
  // A newer reason replaces the window; the same one leaves it.
  d.sunucu->baglantiSorunu("Destek hizmeti cevap vermiyor.", false);
  d.sunucu->baglantiSorunu("Vekil sunucu (proxy) bağlantıya izin vermedi.", false);
  ASSERT_TRUE(d.arayuz->PencereBekle(2));
  d.sunucu->kodGeldi("123456");
  ASSERT_TRUE(d.arayuz->PencereBekle(3));
  // A drop takes the dead code off the screen at once.
  d.sunucu->baglantiSorunu("Destek hizmetiyle bağlantı koptu.", true);
  ASSERT_TRUE(d.arayuz->PencereBekle(4));
  d.sunucu->pencere(false);
  ASSERT_TRUE(d.arayuz->KapanmaBekle());
  d.sunucu->pencere(true);
  ASSERT_TRUE(d.arayuz->PencereBekle(5));
  d.sunucu->kodGeldi("654321");
  ASSERT_TRUE(d.arayuz->PencereBekle(6));
  EXPECT_EQ(d.arayuz->Gosterilenler(),
            (std::vector<std::string>{yok + "Destek hizmeti cevap vermiyor.",
                                      yok + "Vekil sunucu (proxy) bağlantıya izin vermedi.", "123 456",
                                      yok + "Destek hizmetiyle bağlantı koptu.",
                                      yok + "Destek hizmetiyle bağlantı koptu.", "654 321"}));
  // "Kapat" ends the agent from this window too.
  d.sunucu->baglantiSorunu("Destek hizmetiyle bağlantı koptu.", true);
  ASSERT_TRUE(d.arayuz->PencereBekle(7));
  d.arayuz->Cevapla(ui::KodKapat);
  EXPECT_TRUE(d.surec.first->Bitis()->Bekle(std::chrono::seconds(10)));
}

// A registration within the start's wait: no reason is ever shown for the failures before it.
TEST(KodYonetici, ZamanindaKayitOlunursaNedenGosterilmez) {
  Duzenek d;
  d.sunucu->baslat(d.surec.first);
  d.sunucu->baglantiSorunu("Destek hizmeti cevap vermiyor.", false);
  ASSERT_TRUE(d.saat->BeklemeyiBekle(1));
  d.sunucu->kodGeldi("123456");
  ASSERT_TRUE(d.arayuz->PencereBekle(1));
  d.saat->Ilerlet(kodYonetici::kBaglanmaBeklemesi);
  d.sunucu->baglantiSorunu("Destek hizmeti cevap vermiyor.", false);  // a later failed dial, no drop
  d.sunucu->yenidenGoster();
  ASSERT_TRUE(d.arayuz->PencereBekle(2));
  EXPECT_EQ(d.arayuz->Gosterilenler(), (std::vector<std::string>{"123 456", "123 456"}));
}

}  // namespace
}  // namespace yorvel::ajan
