// The supervisor and the registration, against an in-memory relay.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "protokol/imza.h"
#include "sahte.h"

namespace yorvel::baglanti::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

TEST(Kayit, KayitAlanlariImzaVeGeriCagirmalar) {
  Duzenek d;
  d.Baslat();
  auto relay = d.tasima->Kabul();
  ASSERT_TRUE(relay);
  // The signed host is the dialled one, lower-cased and without its port.
  auto kayit = Kaydet(*relay, "relay.test", "123456", "mavikedi");
  ASSERT_TRUE(kayit);
  EXPECT_EQ(kayit->Proto, 1);
  EXPECT_EQ(kayit->Pubkey, d.anahtar.halka->Pubkey());
  EXPECT_EQ(kayit->Platform, "windows");
  EXPECT_EQ(kayit->Ad, "masa-1");
  EXPECT_EQ(kayit->Surum, "1.2.3");
  EXPECT_EQ(kayit->Yetenekler, (std::vector<std::string>{"sistem_bilgisi", "program_kur"}));
  EXPECT_EQ(kayit->AnahtarOzeti, "");
  EXPECT_TRUE(kayit->UI);

  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return !d.Kodlar().empty(); }));
  EXPECT_EQ(d.Kodlar(), std::vector<std::string>{"123456"});
  EXPECT_EQ(d.TakmaAdlar(), std::vector<std::string>{"mavikedi"});
  EXPECT_EQ(d.tasima->Adresler(), std::vector<std::string>{"wss://Relay.TEST:8443/vori/ws"});
  ASSERT_TRUE(d.gunluk.Bekle("kayıt başarılı"));
  EXPECT_TRUE(d.gunluk.Var("kod=***456 takma_ad=mavikedi parmak_izi=" +
                           protokol::ParmakIzi(d.anahtar.halka->Pubkey())));
  EXPECT_FALSE(d.gunluk.Var("123456"));

  // A reconnect hands the code and alias over again, also when nothing changed; no alias is "".
  relay->Kopar();
  ASSERT_TRUE(d.BaglanKaydol("123456", ""));
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.Kodlar().size() == 2; }));
  EXPECT_EQ(d.TakmaAdlar(), (std::vector<std::string>{"mavikedi", ""}));
  EXPECT_TRUE(d.Durdur().Ayni(ErrIptal()));
}

TEST(Kayit, KurulumAnahtariOzetiGonderilir) {
  Duzenek d;
  auto ozet = d.anahtar.halka->KurulumAnahtariKaydet("kurum-anahtari");
  ASSERT_TRUE(ozet);
  d.Baslat();
  auto relay = d.tasima->Kabul();
  ASSERT_TRUE(relay);
  auto kayit = relay->Bekle<protokol::Kayit>();
  ASSERT_TRUE(kayit);
  EXPECT_EQ(kayit->AnahtarOzeti, *ozet);
  EXPECT_EQ(kayit->AnahtarOzeti.size(), 64u);
}

// Every registration that fails for another reason than "cakisma" or "guncelle" ends the connection,
// is logged with its error and the wait that follows, and is retried after that wait.
TEST(Kayit, BasarisizKayitlarGeriCekilir) {
  const struct {
    const char* ad;
    std::function<void(RelayUcu&)> relay;
    const char* hata;
    bool sureDolar = false;  // the 5 s limit of the step passes on the clock
  } durumlar[] = {
      {"kayit_ok meydan yerine",
       [](RelayUcu& r) {
         r.Bekle<protokol::Kayit>();
         protokol::KayitOk ok;
         ok.Kod = "123456";
         r.Gonder(ok);
       },
       "baglanti: meydan yerine kayit_ok geldi"},
      {"ret nedeni",
       [](RelayUcu& r) {
         r.Bekle<protokol::Kayit>();
         protokol::KayitHata kh;
         kh.Neden = "dolu";
         r.Gonder(kh);
       },
       "baglanti: kayıt reddedildi: dolu"},
      {"çözülemeyen çerçeve",
       [](RelayUcu& r) {
         r.Bekle<protokol::Kayit>();
         r.GonderHam("{bozuk");
       },
       "baglanti: meydan beklenirken: baglanti: çözme: "},
      {"ikili çerçeve",
       [](RelayUcu& r) {
         r.Bekle<protokol::Kayit>();
         r.GonderHam("\x01\x02", CerceveTipi::Ikili);
       },
       "baglanti: meydan beklenirken: baglanti: beklenmeyen çerçeve tipi: ikili"},
      {"sınırdan büyük mesaj",
       [](RelayUcu& r) {
         r.Bekle<protokol::Kayit>();
         r.GonderHam(std::string(kEnBuyukMesaj + 1, ' '));
       },
       "baglanti: meydan beklenirken: "},
      {"imzadan sonra başka mesaj",
       [](RelayUcu& r) {
         r.Bekle<protokol::Kayit>();
         protokol::Meydan m;
         m.Nonce = std::string(43, 'A') + "=";
         m.Zaman = "t";
         r.Gonder(m);
         r.Bekle<protokol::Imza>();
         protokol::KilitAc k;
         r.Gonder(k);
       },
       "baglanti: kayıt sonucu yerine kilit_ac geldi"},
      {"meydan süresinde gelmez",
       [](RelayUcu& r) { r.Bekle<protokol::Kayit>(); },
       "baglanti: meydan beklenirken: bellek: baglam: süre doldu", true},
  };
  for (const auto& durum : durumlar) {
    SCOPED_TRACE(durum.ad);
    Duzenek d;
    d.Baslat();
    auto relay = d.tasima->Kabul();
    ASSERT_TRUE(relay);
    durum.relay(*relay);
    if (durum.sureDolar) {
      ASSERT_TRUE(d.saat->SureyiBekle(5s));
      d.saat->Ilerlet(5s);
    }
    EXPECT_TRUE(relay->KapanmasiniBekle());
    EXPECT_TRUE(d.gunluk.Bekle("bekleme=1s"));
    EXPECT_TRUE(d.gunluk.Var("msg=\"bağlantı koptu, yeniden denenecek\""));
    EXPECT_TRUE(d.gunluk.Var(durum.hata)) << d.gunluk.Satirlar().back();
    EXPECT_TRUE(d.tasima->Kabul()) << "yeniden bağlanmalı";
    EXPECT_TRUE(d.Kodlar().empty());
    EXPECT_TRUE(d.Durdur().Ayni(ErrIptal()));
  }
}

// Each registration step has 5 s: a relay that sends its challenge later finds the connection ended
// and the agent in its back-off; a challenge 3 s after the registration is answered.
TEST(Kayit, MeydanBesSaniyeBeklenir) {
  Duzenek d;
  d.Baslat();
  auto gec = d.tasima->Kabul();
  ASSERT_TRUE(gec);
  ASSERT_TRUE(gec->Bekle<protokol::Kayit>());
  ASSERT_TRUE(d.saat->SureyiBekle(5s));
  d.saat->Ilerlet(5500ms);
  EXPECT_TRUE(gec->KapanmasiniBekle());
  EXPECT_TRUE(d.gunluk.Bekle("bekleme=1s"));
  EXPECT_TRUE(d.gunluk.Var("msg=\"bağlantı koptu, yeniden denenecek\" hata=\"baglanti: meydan beklenirken"));

  auto zamaninda = d.tasima->Kabul();
  ASSERT_TRUE(zamaninda);
  ASSERT_TRUE(d.saat->SureyiBekle(5s, 2));
  d.saat->Ilerlet(3s);
  ASSERT_TRUE(Kaydet(*zamaninda, Duzenek::kHost, "111222"));
  EXPECT_TRUE(OrtakOlaylar().Bekle([&] { return d.Kodlar() == std::vector<std::string>{"111222"}; }));
  EXPECT_TRUE(d.Durdur().Ayni(ErrIptal()));
}

TEST(Kayit, GuncelleCalistiriBitirir) {
  for (bool meydandanSonra : {false, true}) {
    SCOPED_TRACE(meydandanSonra);
    Duzenek d;
    d.Baslat();
    auto relay = d.tasima->Kabul();
    ASSERT_TRUE(relay);
    relay->Bekle<protokol::Kayit>();
    if (meydandanSonra) {
      protokol::Meydan m;
      m.Nonce = std::string(43, 'A') + "=";
      m.Zaman = "t";
      relay->Gonder(m);
      relay->Bekle<protokol::Imza>();
    }
    protokol::KayitHata kh;
    kh.Neden = "guncelle";
    relay->Gonder(kh);
    Hata h = d.Sonuc();
    EXPECT_TRUE(h.Ayni(ErrGuncellemeGerekli())) << h.Metin();
    EXPECT_EQ(h.Metin(), "baglanti: istemci sürümü güncellenmeli");
    EXPECT_EQ(d.tasima->AramaSayisi(), 1);
    EXPECT_TRUE(d.saat->Beklemeler().empty());
  }
}

TEST(Kayit, CakismaAnahtariYenileyipHemenBaglanir) {
  Duzenek d;
  d.Baslat();
  auto relay = d.tasima->Kabul();
  ASSERT_TRUE(relay);
  auto ilk = relay->Bekle<protokol::Kayit>();
  ASSERT_TRUE(ilk);
  protokol::KayitHata kh;
  kh.Neden = "cakisma";
  relay->Gonder(kh);

  auto ikinci = d.tasima->Kabul();
  ASSERT_TRUE(ikinci);
  auto kayit = Kaydet(*ikinci, "relay.test", "654321");
  ASSERT_TRUE(kayit);
  EXPECT_NE(kayit->Pubkey, ilk->Pubkey);
  auto diskteki = anahtar::Yukle(d.anahtar.dizin);
  ASSERT_TRUE(diskteki);
  EXPECT_EQ(kayit->Pubkey, (*diskteki)->Pubkey());
  EXPECT_TRUE(d.saat->Beklemeler().empty()) << "çakışmadan sonra beklenmez";
  EXPECT_TRUE(d.Durdur().Ayni(ErrIptal()));
}

// A relay that keeps answering "cakisma": the first two renewals in a row reconnect at once; from
// the third on each is logged and followed by the growing wait. A registration starts the count
// again.
TEST(Kayit, ArdisikCakismalarGeriCekilir) {
  Duzenek d;
  d.Baslat();
  std::set<std::string> anahtarlar;
  auto cakismalar = [&](int n) {
    for (int i = 0; i < n; ++i) {
      auto relay = d.tasima->Kabul();
      ASSERT_TRUE(relay);
      auto kayit = relay->Bekle<protokol::Kayit>();
      ASSERT_TRUE(kayit);
      anahtarlar.insert(kayit->Pubkey);
      protokol::KayitHata kh;
      kh.Neden = "cakisma";
      relay->Gonder(kh);
    }
  };
  cakismalar(2);
  auto relay = d.BaglanKaydol();
  ASSERT_TRUE(relay);
  EXPECT_TRUE(d.saat->Beklemeler().empty());
  relay->Kopar();  // a dropped registered connection: the ordinary wait
  cakismalar(5);
  ASSERT_TRUE(d.tasima->Kabul());
  EXPECT_EQ(d.saat->Beklemeler(), (std::vector<nanoseconds>{1s, 1s, 2s, 4s}));
  EXPECT_EQ(anahtarlar.size(), 7u) << "her çakışmada anahtar yenilenir";
  EXPECT_TRUE(d.gunluk.Var("level=WARN msg=\"kod çakışması sürüyor, yeniden denenecek\" hata=\"" +
                           ErrKodCakismasi().Metin() + "\" ardisik=3 bekleme=1s"));
  EXPECT_TRUE(d.gunluk.Var("ardisik=5 bekleme=4s"));
  EXPECT_FALSE(d.gunluk.Var("ardisik=2"));
  EXPECT_TRUE(d.Durdur().Ayni(ErrIptal()));
}

TEST(Kayit, YenilenemeyenAnahtarlaHemenYenidenBaglanir) {
  Duzenek d;
  d.Baslat();
  auto relay = d.tasima->Kabul();
  ASSERT_TRUE(relay);
  auto ilk = relay->Bekle<protokol::Kayit>();
  ASSERT_TRUE(ilk);
  // A directory in the way of the new key file's temporary sibling: no new key can be written.
  std::filesystem::create_directories(std::filesystem::path(d.anahtar.dizin) / "anahtar.tmp" / "engel");
  protokol::KayitHata kh;
  kh.Neden = "cakisma";
  relay->Gonder(kh);
  auto ikinci = d.tasima->Kabul();
  ASSERT_TRUE(ikinci);
  auto kayit = ikinci->Bekle<protokol::Kayit>();
  ASSERT_TRUE(kayit);
  EXPECT_EQ(kayit->Pubkey, ilk->Pubkey);
  EXPECT_TRUE(d.gunluk.Var("level=ERROR msg=\"çakışmada anahtar yenilenemedi\" hata="));
  EXPECT_TRUE(d.saat->Beklemeler().empty());
}

TEST(Gerileme, BeklemelerKesinVeTavanli) {
  Duzenek d;
  d.rastgele = {0.5, 0.0, 0.5, 0.5, 0.5, 0.5};
  d.tasima->Basarisiz(7);
  d.Baslat();
  ASSERT_TRUE(d.tasima->Kabul());  // the eighth dial gets through
  const std::vector<nanoseconds> beklenen = {1s, 2s, 3200ms, 6400ms, 12800ms, 25600ms, 30s};
  EXPECT_EQ(d.saat->Beklemeler(), beklenen);
  EXPECT_TRUE(d.gunluk.Var("bekleme=3.2s"));
  EXPECT_TRUE(d.gunluk.Var("hata=\"baglanti: dial: bellek: bağlantı reddedildi\""));
  EXPECT_TRUE(d.Durdur().Ayni(ErrIptal()));
}

TEST(Gerileme, TitremeSinirlari) {
  const struct {
    double r;
    nanoseconds beklenen;  // the wait after 1 s and 2 s: 4 s times the jitter factor
  } durumlar[] = {{0.0, 3200ms}, {0.25, 3600ms}, {0.5, 4s}, {0.75, 4400ms}};
  for (const auto& durum : durumlar) {
    SCOPED_TRACE(durum.r);
    Duzenek d;
    d.rastgele = {0.5, durum.r};
    d.tasima->Basarisiz(3);
    d.Baslat();
    ASSERT_TRUE(d.tasima->Kabul());
    const std::vector<nanoseconds> beklenen = {1s, 2s, durum.beklenen};
    EXPECT_EQ(d.saat->Beklemeler(), beklenen);
  }
}

TEST(Gerileme, KayitliBaglantininKopmasiSifirlamazHemenBaglanmaSifirlar_SorunlarBildirilir) {
  Duzenek d;
  d.tasima->Basarisiz(2);
  d.Baslat();
  auto relay = d.BaglanKaydol();
  ASSERT_TRUE(relay);
  // Dropped after a good registration: the wait goes on from where it was.
  relay->Kopar();
  relay = d.BaglanKaydol();
  ASSERT_TRUE(relay);
  EXPECT_EQ(d.saat->Beklemeler(), (std::vector<nanoseconds>{1s, 2s, 4s}));
  // A new code reconnects at once and starts the back-off from 1 s again.
  d.tasima->Basarisiz(1);
  d.istemci->YeniKodIste();
  ASSERT_TRUE(relay->KapanmasiniBekle());
  ASSERT_TRUE(d.BaglanKaydol());
  EXPECT_EQ(d.saat->Beklemeler(), (std::vector<nanoseconds>{1s, 2s, 4s, 1s}));
  EXPECT_TRUE(d.Durdur().Ayni(ErrIptal()));
  // Every failed connection is reported in plain words, the drop of a registered one as such; the
  // new code's reconnection and the end of the process are no problem to report.
  const std::string cevapYok = "Destek hizmeti cevap vermiyor.";
  EXPECT_EQ(d.Sorunlar(), (std::vector<std::string>{cevapYok, cevapYok, "koptu: Destek hizmetiyle bağlantı koptu.",
                                                    cevapYok}));
}

TEST(Gerileme, BeklemedeIptalHemenDoner) {
  Duzenek d;
  d.saat->beklemelerKendiGecer = false;  // the wait lasts: the clock does not move
  d.tasima->Basarisiz(1);
  d.Baslat();
  ASSERT_TRUE(d.saat->BeklemeyiBekle(1));
  Hata h = d.Durdur();
  EXPECT_TRUE(h.Ayni(ErrIptal())) << h.Metin();
  EXPECT_EQ(d.tasima->AramaSayisi(), 1);
}

TEST(Baglanti, OturumDongusundeBozukCerceveBaglantiyiBitirir) {
  Duzenek d;
  d.Baslat();
  auto relay = d.BaglanKaydol();
  ASSERT_TRUE(relay);
  relay->GonderHam(R"({"tip":"istek","oturum_id":""})");
  EXPECT_TRUE(relay->KapanmasiniBekle());
  EXPECT_TRUE(d.gunluk.Bekle("baglanti: çözme: "));
  EXPECT_TRUE(d.BaglanKaydol());
  EXPECT_EQ(d.saat->Beklemeler(), std::vector<nanoseconds>{1s});
}

TEST(TakmaAd, SilmeIstegiSurecteBirKezGider) {
  Duzenek d;
  d.yap.TakmaAdSil = true;
  d.yap.TakmaAd = "yesilkus";  // deletion wins
  d.Baslat();
  auto relay = d.BaglanKaydol("123456", "mavikedi");
  ASSERT_TRUE(relay);
  auto istek = relay->Bekle<protokol::TakmaAd>();
  ASSERT_TRUE(istek);
  EXPECT_EQ(istek->TakmaAd, "");
  EXPECT_TRUE(d.gunluk.Var("msg=\"takma ad isteği gönderiliyor\" silme=true"));

  // The relay's answer reaches the presenter; a reconnect asks nothing again.
  protokol::TakmaAdSonuc sonuc;
  sonuc.Ok = true;
  relay->Gonder(sonuc);
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.TakmaAdSonuclari().size() == 1; }));
  relay->Kopar();
  relay = d.BaglanKaydol("123456", "mavikedi");
  ASSERT_TRUE(relay);
  // Anything the agent sends now comes after the answer below, so a TakmaAd would show first.
  protokol::Istek ist;
  ist.OturumID = "o1";
  ist.Metin = "yardım";
  ist.Komutlar = std::vector<std::string>{"sistem_bilgisi"};
  ist.ZamanAsimiSn = 60;
  d.arayuz->OnayAyarla([](const BaglamPtr&, std::string_view) { return ui::OnayRet; });
  relay->Gonder(ist);
  EXPECT_TRUE(relay->Bekle<protokol::Karar>());
}

TEST(TakmaAd, ZatenKayitliAdGonderilmez) {
  const struct {
    const char* istenen;
    bool sil;
    const char* kayitli;
  } durumlar[] = {
      {"MaviKedi", false, "mavikedi"},
      {"", true, ""},
  };
  for (const auto& durum : durumlar) {
    SCOPED_TRACE(durum.istenen);
    Duzenek d;
    d.yap.TakmaAd = durum.istenen;
    d.yap.TakmaAdSil = durum.sil;
    d.Baslat();
    auto relay = d.BaglanKaydol("123456", durum.kayitli);
    ASSERT_TRUE(relay);
    ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.TakmaAdSonuclari().size() == 1; }));
    const auto s = d.TakmaAdSonuclari()[0];
    EXPECT_TRUE(s.Ok);
    EXPECT_EQ(s.TakmaAd, durum.kayitli);
    EXPECT_EQ(s.Neden, "");
    EXPECT_TRUE(d.gunluk.Var("takma ad zaten kayıtlı"));
    EXPECT_FALSE(d.gunluk.Var("takma ad isteği gönderiliyor"));
  }
}

}  // namespace
}  // namespace yorvel::baglanti::test
