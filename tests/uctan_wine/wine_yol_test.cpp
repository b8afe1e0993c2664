// The user's whole road on Windows, under Wine: yorvel.exe connected to vori-relay shows its
// message boxes and session window; the test reads them through pencere_eli, presses their buttons
// as a user would and watches the operator's side through vori-operator.
#include <gtest/gtest.h>

#include <regex>

#include "baglanti/onay_metni.h"
#include "uctan/gelistirme_relayi.h"
#include "uctan_wine/wine_masasi.h"

namespace yorvel::uctan::wine {
namespace {

std::string onayMetni(const std::string& metin, std::vector<std::string> komutlar, int sure) {
  protokol::Istek i;
  i.Metin = "Operatör: gelistirme — " + metin;  // the development relay's shared token names this operator
  i.Komutlar = std::move(komutlar);
  return baglanti::OnayMetni(i, std::chrono::seconds(sure));
}

class WineYolu : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string neden;
    masa_ = WineMasasi::Hazirla(neden);
    if (!masa_) GTEST_SKIP() << "Wine yol testi atlandı: " << neden;
    relay_ = std::make_unique<GelistirmeRelayi>();
    ASSERT_FALSE(relay_->adres.empty());
    // WinHTTP checks the relay's name against its certificate, which an IP literal does not pass.
    adres_ = std::regex_replace(relay_->adres, std::regex("//127\\.0\\.0\\.1:"), "//localhost:");
    kokNotu_ = masa_->KokEkle(relay_->ca);
  }

  std::unique_ptr<Cocuk> baslat(const std::vector<std::string>& ekArg = {"--kod"}) {
    std::vector<std::string> arg = {"--relay", adres_};
    arg.insert(arg.end(), ekArg.begin(), ekArg.end());
    return masa_->Ajan(yerel_.Yol(), arg);
  }

  // The access code the agent printed (a Wine program starts slowly), digits only; empty when
  // none came (a failure, with the reason).
  std::string kodunuBekle(Cocuk& ajan) {
    const std::string kod = KodunuBekle(ajan, 90s);
    if (kod.empty() && kokNotu_) ADD_FAILURE() << "relay'in sertifika yetkilisi güvenilir değil: " << *kokNotu_;
    return kod;
  }

  // The agent started with --kod, with its code printed and its code window on screen.
  struct Hazir {
    std::unique_ptr<Cocuk> ajan;
    std::string kod;  // empty when the test failed (with the reason)
    WinePencere kodPenceresi;
  };
  void hazirla(Hazir& h) {
    h.ajan = baslat();
    h.kod = kodunuBekle(*h.ajan);
    if (h.kod.empty()) return;
    auto p = masa_->Bekle(Tur::Kod);
    if (!p) {
      ADD_FAILURE() << "kod penceresi gelmedi; " << durum(*h.ajan);
      h.kod.clear();
      return;
    }
    h.kodPenceresi = *p;
  }

  static bool olay(Cocuk& izle, const std::string& desen) {
    return izle.Bekle(std::regex(desen), Akis::Cikti, 60s).has_value();
  }

  std::string durum(const Cocuk& ajan) { return masa_->Ozet() + "\najan:\n" + ajan.HataCiktisi(); }

  // The session window's status line once it reads `beklenen`; else what it read last.
  std::string durumSatiri(const std::string& beklenen) {
    std::string son;
    const auto sinir = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < sinir) {
      for (const auto& p : masa_->Pencereler()) {
        if (p.tur == Tur::Oturum) son = p.metin;
      }
      if (son == beklenen) break;
    }
    return son;
  }

  // The result line of the command that the operator client's answer `cevap` names; empty when none came.
  static std::string sonucu(Cocuk& izle, const std::string& onek, const std::string& cevap) {
    std::smatch m;
    if (!std::regex_search(cevap, m, std::regex(R"(komut_id (\S+))"))) return {};
    auto satir = izle.Bekle(std::regex("sonuc" + onek + " komut_id=" + m[1].str() + " ok=[^\n]*\n"), Akis::Cikti, 60s);
    return satir ? satir->front() : std::string();
  }

  // "Kapat" in the code window ends the program, with exit code 0.
  void kapat(Cocuk& ajan) {
    auto kod = masa_->Bekle(Tur::Kod);
    ASSERT_TRUE(kod) << durum(ajan);
    EXPECT_TRUE(masa_->Tikla(*kod, kEvetDugmesi));
    EXPECT_EQ(ajan.Bitir(60s), 0) << ajan.HataCiktisi();
  }

  // Teardown order: agents (test locals) first, then the relay, and the desk (with the trusted
  // certificate authority) last.
  std::unique_ptr<WineMasasi> masa_;
  std::unique_ptr<GelistirmeRelayi> relay_;
  GeciciDizin yerel_;
  std::string adres_;
  std::optional<std::string> kokNotu_;
};

std::string bicimli(const std::string& kod) { return kod.substr(0, 3) + " " + kod.substr(3); }

TEST_F(WineYolu, IstekOnayKomutVeKullanicininKesmesi) {
  Hazir h;
  hazirla(h);
  if (h.kod.empty()) return;
  auto& ajan = h.ajan;
  const std::string& kod = h.kod;
  const WinePencere& kodPenceresi = h.kodPenceresi;
  EXPECT_EQ(kodPenceresi.metin.rfind("Vori destek erişim kodunuz:\n\n" + bicimli(kod) + "\n\n", 0), 0u)
      << kodPenceresi.metin;
  EXPECT_EQ(kodPenceresi.Dugmesi(kEvetDugmesi), "Kapat");
  EXPECT_EQ(kodPenceresi.Dugmesi(kHayirDugmesi), "Yeni kod üret");
  masa_->Goruntu("wine-1-kod-penceresi");

  auto izle = relay_->OperatorBaslat({"izle"});
  const std::string metin = "Yazıcı sorununa bakacağız";
  const std::string oturum = relay_->Istek(kod, metin, "sistem_bilgisi,ag_tani,program_kur", 120);
  ASSERT_FALSE(oturum.empty());
  const std::string onek = " kod=" + kod + " oturum=" + oturum;

  // The request withdraws the code window and puts its text before the user, with what it allows
  // (the installation marked as a change of the machine) and how long it waits.
  // The box keeps its own captions once the code window has gone (whose going hands the activation
  // on to it).
  auto onay = masa_->Bekle(Tur::Onay);
  ASSERT_TRUE(onay) << durum(*ajan);
  ASSERT_TRUE(masa_->Gitti(kodPenceresi)) << durum(*ajan);
  onay = masa_->Bekle(Tur::Onay, "0", 5s);
  ASSERT_TRUE(onay) << durum(*ajan);
  EXPECT_EQ(onay->metin, onayMetni(metin, {"sistem_bilgisi", "ag_tani", "program_kur"}, 120));
  EXPECT_EQ(onay->Dugmesi(kEvetDugmesi), "Kabul et");
  EXPECT_EQ(onay->Dugmesi(kHayirDugmesi), "Reddet");
  EXPECT_EQ(masa_->Pencereler().size(), 1u) << durum(*ajan);
  masa_->Goruntu("wine-2-onay-kutusu");
  ASSERT_TRUE(masa_->Tikla(*onay, kEvetDugmesi));
  EXPECT_TRUE(olay(*izle, "karar" + onek + " onay=true\n")) << izle->Cikti() << durum(*ajan);

  auto oturumPenceresi = masa_->Bekle(Tur::Oturum);
  ASSERT_TRUE(oturumPenceresi) << durum(*ajan);
  EXPECT_EQ(oturumPenceresi->metin, "Vori destek oturumu açık…");
  ASSERT_EQ(oturumPenceresi->dugmeler.size(), 2u) << durum(*ajan);
  for (const auto& d : oturumPenceresi->dugmeler) EXPECT_EQ(d.etkin, d.metin == "Kes") << d.metin;
  EXPECT_EQ(masa_->Pencereler().size(), 1u) << durum(*ajan);  // no code window during the session

  // A second request that runs out its time while the session is open brings no code window over
  // it; a third that the operator withdraws leaves the screen at once, with no decision.
  const std::string b = relay_->Istek(kod, "Başka bir istek", "disk_durumu", 3);
  ASSERT_FALSE(b.empty());
  EXPECT_TRUE(masa_->Bekle(Tur::Onay)) << durum(*ajan);
  EXPECT_TRUE(olay(*izle, "karar kod=" + kod + " oturum=" + b + " onay=false karar_neden=zaman_asimi\n"))
      << izle->Cikti() << durum(*ajan);
  EXPECT_TRUE(masa_->Kalmadi(Tur::Onay)) << durum(*ajan);
  const std::string c = relay_->Istek(kod, "Geri çekilecek istek", "disk_durumu", 120);
  ASSERT_FALSE(c.empty());
  EXPECT_TRUE(masa_->Bekle(Tur::Onay)) << durum(*ajan);
  relay_->Operator({"kapat", c});
  EXPECT_TRUE(masa_->Kalmadi(Tur::Onay, 5s)) << durum(*ajan);
  EXPECT_TRUE(ajan->BekleMetin("msg=\"relay isteği geri çekti\" neden=tamam oturum=" + c));

  // The session's next command runs, and the window's line tells how each command ended.
  const std::string bilgi = sonucu(*izle, onek, relay_->Operator({"komut", oturum, "sistem_bilgisi"}));
  EXPECT_NE(bilgi.find(" ok=true "), std::string::npos) << bilgi << izle->Cikti() << durum(*ajan);
  EXPECT_EQ(durumSatiri("Tamamlandı: Sistem bilgisi"), "Tamamlandı: Sistem bilgisi") << durum(*ajan);
  masa_->Goruntu("wine-3-oturum-penceresi");

  // An installation that cannot happen here (no package manager) is refused without a question,
  // and the line says so instead of the last success.
  const std::string kur = sonucu(*izle, onek,
                                 relay_->Operator({"komut", oturum, "program_kur", "--parametre", R"({"paket":"winscp"})"}));
  EXPECT_NE(kur.find(" ok=false hata=winget_yok"), std::string::npos) << kur << izle->Cikti() << durum(*ajan);
  EXPECT_EQ(durumSatiri("Program kurulamadı"), "Program kurulamadı") << durum(*ajan);
  const auto ekranda = masa_->Pencereler();
  ASSERT_EQ(ekranda.size(), 1u) << durum(*ajan);  // neither a code window nor a second question
  EXPECT_EQ(ekranda.front().tur, Tur::Oturum);
  EXPECT_EQ(izle->Cikti().find("karar kod=" + kod + " oturum=" + c), std::string::npos) << izle->Cikti();

  ASSERT_TRUE(masa_->Tikla(*oturumPenceresi, kKesDugmesi));
  EXPECT_TRUE(olay(*izle, "kapat" + onek + " neden=kullanici\n")) << izle->Cikti() << durum(*ajan);
  EXPECT_TRUE(masa_->Kalmadi(Tur::Oturum)) << durum(*ajan);
  auto geri = masa_->Bekle(Tur::Kod, kodPenceresi.id);
  ASSERT_TRUE(geri) << "kod penceresi geri gelmedi; " << durum(*ajan);
  EXPECT_NE(geri->metin.find(bicimli(kod)), std::string::npos) << geri->metin;
  EXPECT_TRUE(ajan->BekleMetin("msg=\"kullanıcı oturumu kesti\" oturum=" + oturum));

  // The cut session takes no more commands.
  auto sonra = relay_->OperatorBaslat({"komut", oturum, "sistem_bilgisi"});
  EXPECT_NE(sonra->Bitir(), 0) << sonra->Cikti();
  kapat(*ajan);
}

TEST_F(WineYolu, IstekReddi) {
  Hazir h;
  hazirla(h);
  if (h.kod.empty()) return;
  auto& ajan = h.ajan;
  const std::string& kod = h.kod;
  auto izle = relay_->OperatorBaslat({"izle"});

  const struct {
    const char* ad;
    bool reddet;  // else nobody answers
    int sure;
    const char* neden;
  } durumlar[] = {
      {"Reddet düğmesi", true, 120, "kullanici"},
      {"yanıtsız istek", false, 3, "zaman_asimi"},
  };
  std::string kodId = h.kodPenceresi.id;
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    const std::string oturum = relay_->Istek(kod, std::string("Kontrol: ") + d.ad, "disk_durumu", d.sure);
    ASSERT_FALSE(oturum.empty());
    auto onay = masa_->Bekle(Tur::Onay);
    ASSERT_TRUE(onay) << durum(*ajan);
    if (d.reddet) {
      EXPECT_TRUE(masa_->Tikla(*onay, kHayirDugmesi));
    }
    EXPECT_TRUE(olay(*izle, "karar kod=" + kod + " oturum=" + oturum + " onay=false karar_neden=" + d.neden + "\n"))
        << izle->Cikti() << durum(*ajan);
    EXPECT_TRUE(masa_->Kalmadi(Tur::Onay)) << durum(*ajan);
    auto geri = masa_->Bekle(Tur::Kod, kodId);
    ASSERT_TRUE(geri) << "kod penceresi geri gelmedi; " << durum(*ajan);
    kodId = geri->id;
  }
  EXPECT_EQ(izle->Cikti().find("onay=true"), std::string::npos) << izle->Cikti();
  kapat(*ajan);
}

// A second start wakes the first, which holds the single-instance lock from its first log line,
// and ends with exit code 0: before the first has a code, and while its code window is up (which
// it then shows anew, in front).
TEST_F(WineYolu, IkinciBaslatmaIlkiniUyandirir) {
  auto ajan = baslat();
  ASSERT_TRUE(ajan->BekleMetin("msg=başlatılıyor", Akis::Hata, 60s)) << ajan->HataCiktisi();
  auto uyandir = [&] {
    auto ikinci = baslat({});
    EXPECT_EQ(ikinci->Bitir(60s), 0) << ikinci->HataCiktisi();
    EXPECT_NE(ikinci->HataCiktisi().find("uyandirildi=true"), std::string::npos) << ikinci->HataCiktisi();
    EXPECT_NE(ikinci->HataCiktisi().find("surum_uyusmazligi=false"), std::string::npos) << ikinci->HataCiktisi();
  };
  uyandir();

  const std::string kod = kodunuBekle(*ajan);
  ASSERT_EQ(kod.size(), 6u);
  auto p = masa_->Bekle(Tur::Kod);
  ASSERT_TRUE(p) << durum(*ajan);
  uyandir();
  auto yeni = masa_->Bekle(Tur::Kod, p->id);
  ASSERT_TRUE(yeni) << "uyandırılan örnek kod penceresini göstermedi; " << durum(*ajan);
  EXPECT_NE(yeni->metin.find(bicimli(kod)), std::string::npos) << yeni->metin;
  EXPECT_EQ(masa_->Pencereler().size(), 1u) << durum(*ajan);
  kapat(*ajan);
}

// The logon session ends (wineboot --end-session asks every top-level window), or another program
// asks the agent to close (taskkill without /F posts WM_CLOSE to its top-level windows): the agent
// winds down as on the termination signal, logs its last line and ends with exit code 0.
TEST_F(WineYolu, OturumSonundaVeKapatmaIstegindeDuzgunKapanir) {
  const struct {
    const char* ad;
    bool taskkill;
  } durumlar[] = {{"wineboot --end-session", false}, {"taskkill (WM_CLOSE)", true}};
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    Hazir h;
    hazirla(h);
    if (h.kod.empty()) return;
    EXPECT_EQ(d.taskkill ? masa_->KapatIste(h.kodPenceresi) : masa_->OturumuBitir(), 0) << durum(*h.ajan);
    EXPECT_EQ(h.ajan->Bitir(60s), 0) << h.ajan->HataCiktisi();
    EXPECT_NE(h.ajan->HataCiktisi().find("msg=kapatılıyor"), std::string::npos) << h.ajan->HataCiktisi();
  }
}

// An agent that cannot reach the relay says so in its code window, with the reason, and no code;
// "Kapat" still ends it.
TEST_F(WineYolu, BaglanamayanAjanNedeniniGosterir) {
  auto ajan = masa_->Ajan(yerel_.Yol(), {"--relay", "wss://localhost:1/vori/ws"});
  auto p = masa_->Bekle(Tur::Kod);
  ASSERT_TRUE(p) << durum(*ajan);
  EXPECT_EQ(p->metin.rfind("Destek hizmetine bağlanılamıyor.\n\nNeden: Destek hizmeti cevap vermiyor.\n\n", 0), 0u)
      << p->metin;
  EXPECT_NE(p->metin.find("yeniden deneniyor"), std::string::npos) << p->metin;
  EXPECT_EQ(p->Dugmesi(kEvetDugmesi), "Kapat");
  masa_->Goruntu("wine-baglanamiyor");
  EXPECT_TRUE(masa_->Tikla(*p, kEvetDugmesi));
  EXPECT_EQ(ajan->Bitir(60s), 0) << ajan->HataCiktisi();
}

}  // namespace
}  // namespace yorvel::uctan::wine
