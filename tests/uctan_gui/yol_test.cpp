// The user's whole road with real windows: the yorvel program connected to vori-relay shows its
// zenity dialogs on a private Xvfb display; the test reads them, presses their buttons as a user
// would and watches the operator's side through vori-operator.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "baglanti/onay_metni.h"
#include "uctan_gui/ekran.h"
#include "uctan_gui/sahne.h"

namespace yorvel::uctan::gui {
namespace {

class UctanGui : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string neden;
    ekran_ = SanalEkran::Baslat(neden);
    if (!ekran_) GTEST_SKIP() << "pencere testi atlandı: " << neden;
    relay_ = std::make_unique<Relay>();
    ASSERT_FALSE(relay_->adres.empty());
  }

  // Waits for a line of the operator's event stream matching `desen`.
  static bool olay(Cocuk& izle, const std::string& desen) {
    return izle.Bekle(std::regex(desen), Akis::Cikti, 60s).has_value();
  }

  std::string durum(const Cocuk& ajan) { return ekran_->Ozet() + "\najan:\n" + ajan.HataCiktisi(); }

  // Teardown order: agents (test locals) first, then the home, the relay, and the display last.
  std::unique_ptr<SanalEkran> ekran_;
  std::unique_ptr<Relay> relay_;
  AjanEvi ev_;
};

std::string bicimli(const std::string& kod) { return kod.substr(0, 3) + " " + kod.substr(3); }

std::string onayMetni(const std::string& metin, std::vector<std::string> komutlar, int sure) {
  protokol::Istek i;
  i.Metin = "Operatör: gelistirme — " + metin;  // the development relay's shared token names this operator
  i.Komutlar = std::move(komutlar);
  return baglanti::OnayMetni(i, std::chrono::seconds(sure));
}

TEST_F(UctanGui, IstekOnayKomutVeKullanicininKesmesi) {
  auto ajan = ev_.Baslat(*relay_, ekran_->Ad());
  const std::string kod = KodunuBekle(*ajan);
  ASSERT_EQ(kod.size(), 6u);
  auto kodPenceresi = ekran_->Bekle(Tur::Kod);
  ASSERT_TRUE(kodPenceresi) << durum(*ajan);
  EXPECT_EQ(kodPenceresi->metin.rfind("Vori destek erişim kodunuz:\n\n" + bicimli(kod) + "\n\n", 0), 0u)
      << kodPenceresi->metin;
  ekran_->Goruntu("1-kod-penceresi");

  auto izle = relay_->OperatorBaslat({"izle"});
  const std::string metin = "Yazıcı sorununa bakacağız";
  const std::string oturum = relay_->Istek(kod, metin, "sistem_bilgisi,ag_tani", 120);
  ASSERT_FALSE(oturum.empty());
  const std::string onek = " kod=" + kod + " oturum=" + oturum;

  // The request withdraws the code window and puts its text before the user, with what it allows
  // and how long it waits.
  auto onay = ekran_->Bekle(Tur::Onay);
  ASSERT_TRUE(onay) << durum(*ajan);
  EXPECT_EQ(onay->metin, onayMetni(metin, {"sistem_bilgisi", "ag_tani"}, 120));
  EXPECT_TRUE(ekran_->Kalmadi(Tur::Kod)) << durum(*ajan);
  ekran_->Goruntu("2-onay-kutusu");
  ekran_->Tusla(*onay, {"Tab", "Return"});  // from "Reddet", which has the focus, to "Kabul et"
  EXPECT_TRUE(olay(*izle, "karar" + onek + " onay=true\n")) << izle->Cikti() << durum(*ajan);

  auto oturumPenceresi = ekran_->Bekle(Tur::Oturum);
  ASSERT_TRUE(oturumPenceresi) << durum(*ajan);
  EXPECT_EQ(oturumPenceresi->metin, "Vori destek oturumu açık…");
  EXPECT_TRUE(ekran_->Pencereler().size() == 1) << durum(*ajan);  // no code window during the session

  const std::string komut = relay_->Operator({"komut", oturum, "sistem_bilgisi"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(komut, m, std::regex(R"(komut_id (\S+))"))) << komut;
  EXPECT_TRUE(olay(*izle, "sonuc" + onek + " komut_id=" + m[1].str() + " ok=true ")) << izle->Cikti() << durum(*ajan);
  ekran_->Goruntu("3-oturum-penceresi");

  ekran_->Tusla(*oturumPenceresi, {"Return"});  // "Kes" has the focus; its OK button stays disabled
  EXPECT_TRUE(olay(*izle, "kapat" + onek + " neden=kullanici\n")) << izle->Cikti() << durum(*ajan);
  EXPECT_TRUE(ekran_->Kalmadi(Tur::Oturum)) << durum(*ajan);
  auto geri = ekran_->Bekle(Tur::Kod, kodPenceresi->pid);
  ASSERT_TRUE(geri) << "kod penceresi geri gelmedi; " << durum(*ajan);
  EXPECT_NE(geri->metin.find(bicimli(kod)), std::string::npos);
  EXPECT_TRUE(ajan->BekleMetin("msg=\"kullanıcı oturumu kesti\" oturum=" + oturum));

  // The cut session takes no more commands.
  auto sonra = relay_->OperatorBaslat({"komut", oturum, "sistem_bilgisi"});
  EXPECT_NE(sonra->Bitir(), 0) << sonra->Cikti();
  EXPECT_EQ(Durdur(*ajan), 0) << ajan->HataCiktisi();
}

TEST_F(UctanGui, IstekReddiVeZamanAsimi) {
  auto ajan = ev_.Baslat(*relay_, ekran_->Ad());
  const std::string kod = KodunuBekle(*ajan);
  ASSERT_EQ(kod.size(), 6u);
  auto kodPenceresi = ekran_->Bekle(Tur::Kod);
  ASSERT_TRUE(kodPenceresi) << durum(*ajan);
  auto izle = relay_->OperatorBaslat({"izle"});

  enum class Eylem { ReddetTikla, Enter, YokEt, Yok };
  const struct {
    const char* ad;
    Eylem eylem;
    int sure;
    const char* neden;
  } durumlar[] = {
      {"Reddet düğmesi", Eylem::ReddetTikla, 120, "kullanici"},
      {"Enter (varsayılan düğme Reddet)", Eylem::Enter, 120, "kullanici"},
      // Another client of the display destroys the box: no answer, so no session.
      {"xdotool windowclose", Eylem::YokEt, 120, "gosterilemedi"},
      {"yanıtsız istek", Eylem::Yok, 3, "zaman_asimi"},
  };
  pid_t kodPid = kodPenceresi->pid;
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    const std::string oturum = relay_->Istek(kod, std::string("Kontrol: ") + d.ad, "disk_durumu", d.sure);
    ASSERT_FALSE(oturum.empty());
    auto onay = ekran_->Bekle(Tur::Onay);
    ASSERT_TRUE(onay) << durum(*ajan);
    if (d.eylem == Eylem::ReddetTikla) ekran_->Tikla(*onay, 155, 25);  // the left of the two buttons
    if (d.eylem == Eylem::Enter) ekran_->Tusla(*onay, {"Return"});
    if (d.eylem == Eylem::YokEt) ekran_->YokEt(*onay);
    EXPECT_TRUE(olay(*izle, "karar kod=" + kod + " oturum=" + oturum + " onay=false karar_neden=" + d.neden + "\n"))
        << izle->Cikti() << durum(*ajan);
    EXPECT_TRUE(ekran_->Kalmadi(Tur::Onay)) << durum(*ajan);
    auto geri = ekran_->Bekle(Tur::Kod, kodPid);
    ASSERT_TRUE(geri) << "kod penceresi geri gelmedi; " << durum(*ajan);
    kodPid = geri->pid;
    EXPECT_TRUE(ajan->BekleMetin("msg=\"istek reddedildi\" neden=" + std::string(d.neden) + " oturum=" + oturum));
  }
  EXPECT_EQ(izle->Cikti().find("onay=true"), std::string::npos) << izle->Cikti();
  EXPECT_EQ(Durdur(*ajan), 0) << ajan->HataCiktisi();
}

// A second request that runs out its time while a session is open leaves the screen to that
// session: no code window comes up over it and its next command runs; a third that the operator
// withdraws leaves the screen at once. The consent box names what
// the request allows, the commands that change the machine marked.
TEST_F(UctanGui, IkinciIstekOturumunUstuneKodPenceresiGetirmez_GeriCekilenKapanir) {
  auto ajan = ev_.Baslat(*relay_, ekran_->Ad());
  const std::string kod = KodunuBekle(*ajan);
  ASSERT_EQ(kod.size(), 6u);
  ASSERT_TRUE(ekran_->Bekle(Tur::Kod)) << durum(*ajan);
  auto izle = relay_->OperatorBaslat({"izle"});
  const std::string metin = "Yazıcıyı kuracağız";
  const std::string a = relay_->Istek(kod, metin, "sistem_bilgisi,program_kur", 120);
  ASSERT_FALSE(a.empty());
  auto onay = ekran_->Bekle(Tur::Onay);
  ASSERT_TRUE(onay) << durum(*ajan);
  EXPECT_EQ(onay->metin, onayMetni(metin, {"sistem_bilgisi", "program_kur"}, 120));
  ekran_->Goruntu("onay-kutusu-izinler");
  ekran_->Tusla(*onay, {"Tab", "Return"});
  EXPECT_TRUE(olay(*izle, "karar kod=" + kod + " oturum=" + a + " onay=true\n")) << izle->Cikti() << durum(*ajan);
  auto oturumPenceresi = ekran_->Bekle(Tur::Oturum);
  ASSERT_TRUE(oturumPenceresi) << durum(*ajan);

  const std::string b = relay_->Istek(kod, "Başka bir istek", "disk_durumu", 2);
  ASSERT_FALSE(b.empty());
  auto ikinci = ekran_->Bekle(Tur::Onay, onay->pid);
  ASSERT_TRUE(ikinci) << durum(*ajan);
  EXPECT_TRUE(olay(*izle, "karar kod=" + kod + " oturum=" + b + " onay=false karar_neden=zaman_asimi\n"))
      << izle->Cikti() << durum(*ajan);
  EXPECT_TRUE(ajan->BekleMetin("msg=\"istek reddedildi\" neden=zaman_asimi oturum=" + b));
  EXPECT_TRUE(ekran_->Kalmadi(Tur::Onay)) << durum(*ajan);

  // The operator withdraws a request that waits for the user: its box goes at once, no decision.
  const std::string c = relay_->Istek(kod, "Geri çekilecek istek", "disk_durumu", 120);
  ASSERT_FALSE(c.empty());
  auto ucuncu = ekran_->Bekle(Tur::Onay, ikinci->pid);
  ASSERT_TRUE(ucuncu) << durum(*ajan);
  relay_->Operator({"kapat", c});
  EXPECT_TRUE(ajan->BekleMetin("msg=\"relay isteği geri çekti\" neden=tamam oturum=" + c));
  EXPECT_TRUE(ekran_->Kalmadi(Tur::Onay, 5s)) << durum(*ajan);
  EXPECT_EQ(ajan->HataCiktisi().find("karar gönderilemedi"), std::string::npos);

  const std::string komut = relay_->Operator({"komut", a, "sistem_bilgisi"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(komut, m, std::regex(R"(komut_id (\S+))"))) << komut;
  EXPECT_TRUE(olay(*izle, "sonuc kod=" + kod + " oturum=" + a + " komut_id=" + m[1].str() + " ok=true "))
      << izle->Cikti() << durum(*ajan);
  for (const auto& p : ekran_->Pencereler()) EXPECT_NE(p.tur, Tur::Kod) << durum(*ajan);
  EXPECT_EQ(izle->Cikti().find("karar kod=" + kod + " oturum=" + c), std::string::npos) << izle->Cikti();
  EXPECT_EQ(Durdur(*ajan), 0) << ajan->HataCiktisi();
}

// An agent that cannot reach the relay says so in its code window, with the reason, once no
// registration has succeeded for a while; "Kapat" still ends it.
TEST_F(UctanGui, BaglanamayanAjanNedeniniGosterir) {
  // Nothing listens on port 1 of the loopback: every dial is refused at once.
  auto ajan = ev_.Baslat("wss://127.0.0.1:1/vori/ws", relay_->ca, ekran_->Ad());
  auto pencere = ekran_->Bekle(Tur::Kod);
  ASSERT_TRUE(pencere) << durum(*ajan);
  EXPECT_EQ(pencere->metin,
            "Destek hizmetine bağlanılamıyor.\n\nNeden: Destek hizmeti cevap vermiyor.\n\nBağlantı yeniden "
            "deneniyor; kurulduğunda erişim kodunuz bu pencerede görünecek.\n\n\u201CKapat\u201D uygulamayı "
            "tamamen kapatır.");
  ekran_->Goruntu("baglanamiyor");
  ekran_->Tusla(*pencere, {"Return"});  // "Kapat" has the focus
  EXPECT_EQ(ajan->Bitir(), 0) << ajan->HataCiktisi();
  EXPECT_NE(ajan->HataCiktisi().find("kullanıcı kod penceresini kapattı; uygulama kapatılıyor"), std::string::npos);
}

// Started with an alias to register: the result of the alias request brings a code window that
// carries the alias without the user doing anything, and nothing of it is left over to stand on
// screen beside the consent box of a request.
TEST_F(UctanGui, TakmaAdSonucuKodPenceresiniYenilerIstekteGizliKalir) {
  auto ajan = ev_.Baslat(*relay_, ekran_->Ad(), {"--kod", "--takma-ad", "Çiçek42"});
  const std::string kod = KodunuBekle(*ajan);
  ASSERT_EQ(kod.size(), 6u);
  const std::string adSatiri = bicimli(kod) + "\n\nTakma ad: cicek42";
  const auto adli = [&](const Pencere& p) { return p.tur == Tur::Kod && p.metin.find(adSatiri) != std::string::npos; };
  ASSERT_TRUE(ajan->BekleMetin("Takma ad kaydedildi: cicek42", Akis::Cikti)) << durum(*ajan);
  auto kodPenceresi = ekran_->Bekle(adli);
  ASSERT_TRUE(kodPenceresi) << "takma adlı kod penceresi gelmedi; " << durum(*ajan);
  ASSERT_EQ(ekran_->Pencereler().size(), 1u) << durum(*ajan);

  auto izle = relay_->OperatorBaslat({"izle"});
  const std::string oturum = relay_->Istek(kod, "Takma adla gelen istek", "disk_durumu", 120);
  ASSERT_FALSE(oturum.empty());
  auto onay = ekran_->Bekle(Tur::Onay);
  ASSERT_TRUE(onay) << durum(*ajan);
  EXPECT_TRUE(ekran_->Kalmadi(Tur::Kod)) << durum(*ajan);
  const auto arkada = ekran_->Bekle(Tur::Kod, 0, 5s);
  EXPECT_FALSE(arkada) << "onay kutusu açıkken kod penceresi göründü; " << durum(*ajan);
  if (arkada) ekran_->Goruntu("kod-penceresi-onay-kutusunun-yaninda");

  ekran_->Tusla(*onay, {"Return"});
  EXPECT_TRUE(olay(*izle, "karar kod=" + kod + " oturum=" + oturum + " onay=false karar_neden=kullanici\n"))
      << izle->Cikti() << durum(*ajan);
  auto geri = ekran_->Bekle(adli);
  ASSERT_TRUE(geri) << "kod penceresi geri gelmedi; " << durum(*ajan);
  EXPECT_EQ(ekran_->Pencereler().size(), 1u) << durum(*ajan);
  EXPECT_EQ(Durdur(*ajan), 0) << ajan->HataCiktisi();
}

// The version text that `yorvel --surum` prints.
std::string surum() {
  Cocuk s({YORVEL_PROGRAMI, "--surum"}, OrtamDegisikligi{});
  EXPECT_EQ(s.Bitir(), 0);
  std::string v = s.Cikti();
  if (v.rfind("yorvel ", 0) == 0) v = v.substr(7);
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

TEST_F(UctanGui, IkinciBaslatmaKodPenceresiniOneGetirir) {
  auto ajan = ev_.Baslat(*relay_, ekran_->Ad());
  ASSERT_EQ(KodunuBekle(*ajan).size(), 6u);
  auto p = ekran_->Bekle(Tur::Kod);
  ASSERT_TRUE(p) << durum(*ajan);

  // Dismissed through its title bar, or destroyed by another client of the display (which is not
  // "Kapat"), the window stays away and the program goes on until a second start; a second start
  // while it is up replaces it with one in front.
  enum class Once { KapatIstegi, YokEt, Hicbiri };
  const struct {
    const char* ad;
    Once once;
  } durumlar[] = {
      {"kapatılmış pencere", Once::KapatIstegi},
      {"yok edilmiş pencere", Once::YokEt},
      {"açık pencere", Once::Hicbiri},
  };
  for (const auto& [ad, once] : durumlar) {
    SCOPED_TRACE(ad);
    if (once == Once::KapatIstegi) ekran_->KapatIstegi(*p);
    if (once == Once::YokEt) ekran_->YokEt(*p);
    if (once != Once::Hicbiri) {
      ASSERT_TRUE(ekran_->Kalmadi(Tur::Kod)) << durum(*ajan);
    }
    auto ikinci = ev_.Baslat(*relay_, ekran_->Ad(), {});
    EXPECT_EQ(ikinci->Bitir(60s), 0) << ikinci->HataCiktisi();
    EXPECT_NE(ikinci->HataCiktisi().find("uyandirildi=true"), std::string::npos) << ikinci->HataCiktisi();
    EXPECT_NE(ikinci->HataCiktisi().find("surum_uyusmazligi=false"), std::string::npos) << ikinci->HataCiktisi();
    auto yeni = ekran_->Bekle(Tur::Kod, p->pid);
    ASSERT_TRUE(yeni) << "uyandırılan örnek kod penceresini göstermedi; " << durum(*ajan) << "\nikinci örnek:\n"
                      << ikinci->HataCiktisi();
    p = yeni;
  }
  EXPECT_TRUE(ekran_->Pencereler().size() == 1) << durum(*ajan);

  // The version file is written once the key folder exists, so from the second run of the agent
  // on; an older copy that runs is simulated by editing it.
  ASSERT_EQ(Durdur(*ajan), 0) << ajan->HataCiktisi();
  ASSERT_TRUE(ekran_->Kalmadi(Tur::Kod));
  ajan = ev_.Baslat(*relay_, ekran_->Ad());
  ASSERT_EQ(KodunuBekle(*ajan).size(), 6u);
  p = ekran_->Bekle(Tur::Kod);
  ASSERT_TRUE(p) << durum(*ajan);
  const std::string dosya = ev_.AnahtarDizini() + "/calisan-surum";
  const std::string yol = std::filesystem::canonical(YORVEL_PROGRAMI).string();
  const std::string kendi = surum();
  std::stringstream icerik;
  icerik << std::ifstream(dosya).rdbuf();
  ASSERT_EQ(icerik.str(), kendi + "\n" + yol + "\n");
  std::ofstream(dosya, std::ios::trunc) << "0.9.0\n" << yol << "\n";

  auto ikinci = ev_.Baslat(*relay_, ekran_->Ad(), {});
  auto bilgi = ekran_->Bekle(Tur::Bilgi);
  ASSERT_TRUE(bilgi) << durum(*ajan) << ikinci->HataCiktisi();
  for (const std::string& parca :
       {std::string("Velnor uzak destek zaten çalışıyor — ama BAŞKA BİR SÜRÜM.\n\nÇalışan sürüm: 0.9.0\n"),
        "Şimdi açtığınız sürüm: " + kendi + "\n", "Çalışan dosya: " + yol + "\n",
        std::string("Güncellemek için yeni dosyayı bir kez şu şekilde çalıştırın:\nyorvel_linux_amd64 --kur")}) {
    EXPECT_NE(bilgi->metin.find(parca), std::string::npos) << bilgi->metin;
  }
  EXPECT_TRUE(ekran_->Bekle(Tur::Kod, p->pid)) << "kod penceresi öne gelmedi; " << durum(*ajan);
  ekran_->Goruntu("4-bilgi-kutusu");
  ekran_->Tusla(*bilgi, {"Return"});
  EXPECT_EQ(ikinci->Bitir(60s), 0) << ikinci->HataCiktisi();
  EXPECT_NE(ikinci->HataCiktisi().find("surum_uyusmazligi=true"), std::string::npos) << ikinci->HataCiktisi();
  EXPECT_TRUE(ekran_->Kalmadi(Tur::Bilgi)) << durum(*ajan);
  EXPECT_EQ(Durdur(*ajan), 0) << ajan->HataCiktisi();
}

}  // namespace
}  // namespace yorvel::uctan::gui
