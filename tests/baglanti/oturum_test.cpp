// Sessions: consent, approved commands, the installation question, the ways a session ends, and
// results that arrive too late.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <tuple>

#include "baglanti/onay_metni.h"
#include "baglanti/oturum.h"
#include "komut/ag_surucu_esle/surucu.h"
#include "komut/ag_tani/ag.h"
#include "komut/program_kur/kur.h"
#include "protokol/katalog.h"
#include "sahte.h"

namespace yorvel::baglanti::test {
namespace {

using namespace std::chrono_literals;

protokol::Istek istekYap(const std::string& oturum, std::vector<std::string> komutlar, std::int64_t sure = 60) {
  protokol::Istek i;
  i.OturumID = oturum;
  i.Metin = "Destek ekibi bilgisayarınıza bakmak istiyor";
  i.Komutlar = std::move(komutlar);
  i.ZamanAsimiSn = sure;
  return i;
}

protokol::Komut komutYap(const std::string& oturum, const std::string& id, const std::string& ad,
                         protokol::Harita parametreler = {}) {
  protokol::Komut k;
  k.OturumID = oturum;
  k.KomutID = id;
  k.Komut = ad;
  k.Parametreler = std::move(parametreler);
  return k;
}

// A registered client and its relay end.
struct Oturumlu : Duzenek {
  std::shared_ptr<RelayUcu> relay;
  void Hazirla() {
    Baslat();
    relay = BaglanKaydol();
    ASSERT_TRUE(relay);
  }
  // Sends a request and returns the decision the agent wrote.
  std::unique_ptr<protokol::Karar> Iste(const protokol::Istek& i) {
    relay->Gonder(i);
    return relay->Bekle<protokol::Karar>();
  }
  // An accepted session with its window on screen.
  std::shared_ptr<SahtePencere> Ac(const std::string& oturum, std::vector<std::string> komutlar) {
    const auto once = arayuz->Pencereler().size();
    auto karar = Iste(istekYap(oturum, std::move(komutlar)));
    EXPECT_TRUE(karar && karar->Onay);
    if (!OrtakOlaylar().Bekle([&] {
          const auto p = arayuz->Pencereler();
          return p.size() == once + 1 && p.back()->Izlendi();
        })) {
      return nullptr;
    }
    return arayuz->Pencereler().back();
  }
};

TEST(Istek, KabulRetVeZamanAsimi) {
  const struct {
    const char* ad;
    SahteArayuz::OnayFn onay;
    bool kullanilabilir;
    bool kabul;
    const char* neden;
  } durumlar[] = {
      {"kabul", [](const BaglamPtr&, std::string_view) { return ui::OnayKabul; }, true, true, ""},
      {"ret", [](const BaglamPtr&, std::string_view) { return ui::OnayRet; }, true, false, "kullanici"},
      {"cevapsız", CevapsizBekle, true, false, "zaman_asimi"},
      {"gösterilemedi", [](const BaglamPtr&, std::string_view) { return ui::OnayGosterilemedi; }, true, false,
       "gosterilemedi"},
      {"pencere yok", nullptr, false, false, "gosterilemedi"},
  };
  for (const auto& durum : durumlar) {
    SCOPED_TRACE(durum.ad);
    Oturumlu d;
    d.arayuz->OnayAyarla(durum.onay);
    if (std::string_view(durum.neden) == "zaman_asimi") {
      // The 1 s of the request pass while the question is on screen.
      d.arayuz->OnayAyarla([&d](const BaglamPtr& b, std::string_view soru) {
        d.saat->Ilerlet(1s);
        return CevapsizBekle(b, soru);
      });
    }
    d.arayuz->kullanilabilir = durum.kullanilabilir;
    d.Hazirla();
    auto karar = d.Iste(istekYap("oturum-1", {"sistem_bilgisi"}, 1));
    ASSERT_TRUE(karar);
    EXPECT_EQ(karar->OturumID, "oturum-1");
    EXPECT_EQ(karar->Onay, durum.kabul);
    EXPECT_EQ(karar->Neden, durum.neden);
    if (durum.kullanilabilir) {
      EXPECT_EQ(d.arayuz->Sorular(),
                std::vector<std::string>{OnayMetni(istekYap("oturum-1", {"sistem_bilgisi"}, 1), 1s)});
    }
    if (durum.kabul) {
      ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.arayuz->Pencereler().size() == 1; }));
      EXPECT_EQ(d.arayuz->Basliklar(), std::vector<std::string>{"Velnor uzak destek"});
      EXPECT_EQ(d.KodPencereleri(), std::vector<bool>{false});
    } else {
      ASSERT_TRUE(d.gunluk.Bekle("msg=\"istek reddedildi\" neden=" + std::string(durum.neden) + " oturum=oturum-1"));
      ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.KodPencereleri().size() == 2; }));
      EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, true}));
      EXPECT_TRUE(d.arayuz->Pencereler().empty());
      // No session: a command for it gets no answer (the next message is the refusal below).
      d.relay->Gonder(komutYap("oturum-1", "k1", "sistem_bilgisi"));
      ASSERT_TRUE(d.gunluk.Bekle("aktif olmayan oturuma komut yok sayıldı"));
    }
  }
}

// A relay that floods requests: only the request on screen and the next one wait for the user;
// every other is refused at once with "gosterilemedi", without a dialog. The places free up again.
TEST(Istek, IkidenFazlaBekleyenIstekHemenReddedilir) {
  Oturumlu d;
  auto birak = Sinyal::Yeni();
  d.arayuz->OnayAyarla([birak](const BaglamPtr&, std::string_view) {
    birak->Bekle(kUzun);
    return ui::OnayRet;
  });
  d.Hazirla();
  for (const char* o : {"o1", "o2", "o3", "o4", "o5"}) d.relay->Gonder(istekYap(o, {"sistem_bilgisi"}, 600));
  for (const char* o : {"o3", "o4", "o5"}) {
    auto karar = d.relay->Bekle<protokol::Karar>();
    ASSERT_TRUE(karar);
    EXPECT_EQ(karar->OturumID, o);
    EXPECT_FALSE(karar->Onay);
    EXPECT_EQ(karar->Neden, "gosterilemedi");
  }
  EXPECT_TRUE(d.gunluk.Var("msg=\"sırada bekleyen istek çok, istek reddedildi\" neden=gosterilemedi oturum=o5"));
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.arayuz->Sorular().size() == 2; }));
  EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, false})) << "fazla istekler kod penceresine dokunmaz";

  birak->Ver();
  std::set<std::string> cevaplanan;
  for (int i = 0; i < 2; ++i) {
    auto karar = d.relay->Bekle<protokol::Karar>();
    ASSERT_TRUE(karar);
    EXPECT_EQ(karar->Neden, "kullanici");
    cevaplanan.insert(karar->OturumID);
  }
  EXPECT_EQ(cevaplanan, (std::set<std::string>{"o1", "o2"}));
  // The code window comes back once, when neither waits any more.
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.KodPencereleri().size() == 3; }));
  EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, false, true}));
  // Both places are free once their decisions are out: the next two requests reach the user.
  for (const char* o : {"o6", "o7"}) d.relay->Gonder(istekYap(o, {"sistem_bilgisi"}));
  for (int i = 0; i < 2; ++i) {
    auto karar = d.relay->Bekle<protokol::Karar>();
    ASSERT_TRUE(karar);
    EXPECT_EQ(karar->Neden, "kullanici");
  }
  EXPECT_EQ(d.arayuz->Sorular().size(), 4u);
}

// The question names every listed command by its catalogue description, marks the two that
// change the machine, and says how long it waits.
TEST(Istek, OnayMetniIzinleriVeSureyiSoyler) {
  auto istek = istekYap("o1", {"sistem_bilgisi", "program_kur", "ag_surucu_esle"});
  EXPECT_EQ(OnayMetni(istek, 120s),
            "Destek ekibi bilgisayarınıza bakmak istiyor\n\n"
            "Kabul ederseniz destek ekibi şunları yapabilir:\n"
            "• " + std::string(*protokol::KomutAciklamasi("sistem_bilgisi")) + "\n"
            "• " + std::string(*protokol::KomutAciklamasi("program_kur")) +
                " — bilgisayarda değişiklik yapar\n"
            "• " + std::string(*protokol::KomutAciklamasi("ag_surucu_esle")) +
                " — bilgisayarda değişiklik yapar\n\n"
            "Bu pencere yanıtınızı 2 dakika bekler; yanıt gelmezse istek reddedilir.");
  int degistiren = 0;
  for (const auto& k : protokol::KomutKatalogu()) degistiren += protokol::KomutDegistirir(k.ad) ? 1 : 0;
  EXPECT_EQ(degistiren, 2);
  istek.Komutlar = std::vector<std::string>{};
  EXPECT_EQ(OnayMetni(istek, 45s),
            "Destek ekibi bilgisayarınıza bakmak istiyor\n\n"
            "Bu pencere yanıtınızı 45 saniye bekler; yanıt gelmezse istek reddedilir.");
}

// A second request that ends without a session (its limit, a refusal, a box that could not be
// shown) leaves the screen to the session that runs: no code window over it, and its commands go on.
TEST(Istek, IkinciIstekBitinceKodPenceresiOturumunUstuneGelmez) {
  const struct {
    const char* neden;
    SahteArayuz::OnayFn onay;
  } durumlar[] = {
      {"zaman_asimi", nullptr},
      {"kullanici", [](const BaglamPtr&, std::string_view) { return ui::OnayRet; }},
      {"gosterilemedi", [](const BaglamPtr&, std::string_view) { return ui::OnayGosterilemedi; }},
  };
  for (const auto& durum : durumlar) {
    SCOPED_TRACE(durum.neden);
    Oturumlu d;
    d.Hazirla();
    auto pencere = d.Ac("a", {"sistem_bilgisi"});
    ASSERT_TRUE(pencere);
    if (durum.onay) {
      d.arayuz->OnayAyarla(durum.onay);
    } else {
      d.arayuz->OnayAyarla([&d](const BaglamPtr& b, std::string_view soru) {
        d.saat->Ilerlet(5s);
        return CevapsizBekle(b, soru);
      });
    }
    auto karar = d.Iste(istekYap("b", {"sistem_bilgisi"}, 5));
    ASSERT_TRUE(karar);
    EXPECT_EQ(karar->Neden, durum.neden);
    ASSERT_TRUE(d.gunluk.Bekle("msg=\"istek reddedildi\" neden=" + std::string(durum.neden) + " oturum=b"));
    d.relay->Gonder(komutYap("a", "k1", "sistem_bilgisi"));
    auto sonuc = d.relay->Bekle<protokol::Sonuc>();
    ASSERT_TRUE(sonuc);
    EXPECT_TRUE(sonuc->Ok);
    EXPECT_FALSE(pencere->Kapandi());
    EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, false}));
    // The session's end is what brings it back.
    pencere->Kes();
    ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.KodPencereleri().size() == 3; }));
    EXPECT_EQ(d.KodPencereleri().back(), true);
  }
}

// The relay withdraws a request that is still before the user: the question closes at once, no
// decision goes out, a click that comes too late opens nothing, and the running session goes on.
// Without a session the code window comes back.
TEST(Istek, GeriCekilenIsteginSorusuKapanirKararGitmez) {
  for (bool oturumVar : {true, false}) {
    SCOPED_TRACE(oturumVar ? "oturum açık" : "oturum yok");
    Oturumlu d;
    d.Hazirla();
    std::shared_ptr<SahtePencere> pencere;
    if (oturumVar) {
      pencere = d.Ac("a", {"sistem_bilgisi"});
      ASSERT_TRUE(pencere);
    }
    const auto sorular = d.arayuz->Sorular().size();
    d.arayuz->OnayAyarla([](const BaglamPtr& b, std::string_view soru) {
      (void)CevapsizBekle(b, soru);
      return ui::OnayKabul;  // pressed as the box went away
    });
    d.relay->Gonder(istekYap("b", {"sistem_bilgisi"}, 600));
    ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.arayuz->Sorular().size() == sorular + 1; }));
    protokol::Kapat kapat;
    kapat.OturumID = "b";
    kapat.Neden = "tamam";
    d.relay->Gonder(kapat);
    ASSERT_TRUE(d.gunluk.Bekle("msg=\"relay isteği geri çekti\" neden=tamam oturum=b"));
    ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.arayuz->SonSoruBaglami()->Bitti(); }));
    EXPECT_FALSE(d.gunluk.Var("relay oturumu kapattı"));
    if (!oturumVar) {
      // Nothing else holds the screen: the code window comes back.
      ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.KodPencereleri().size() == 2; }));
      EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, true}));
    }

    // The next frame is the decision on a new request, not one on the withdrawn.
    d.arayuz->OnayAyarla([](const BaglamPtr&, std::string_view) { return ui::OnayRet; });
    auto karar = d.Iste(istekYap("c", {"sistem_bilgisi"}));
    ASSERT_TRUE(karar);
    EXPECT_EQ(karar->OturumID, "c");
    EXPECT_EQ(d.arayuz->Pencereler().size(), oturumVar ? 1u : 0u);
    if (oturumVar) {
      EXPECT_FALSE(pencere->Kapandi());
      d.relay->Gonder(komutYap("a", "k1", "sistem_bilgisi"));
      auto sonuc = d.relay->Bekle<protokol::Sonuc>();
      ASSERT_TRUE(sonuc && sonuc->Ok);
      EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, false, false}));
    } else {
      ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.KodPencereleri().size() == 4; }));
      EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, true, false, true}));
    }
  }
}

TEST(Komut, OnayliCalisirOnaysizVeYabanciReddedilir) {
  Oturumlu d;
  d.Hazirla();
  auto pencere = d.Ac("o1", {"sistem_bilgisi"});
  ASSERT_TRUE(pencere);

  // Another session's command: no answer at all. An unlisted one: exactly one refusal.
  d.relay->Gonder(komutYap("baska", "k0", "sistem_bilgisi"));
  d.relay->Gonder(komutYap("o1", "k1", "disk_durumu"));
  auto ret = d.relay->Bekle<protokol::Sonuc>();
  ASSERT_TRUE(ret);
  EXPECT_EQ(ret->KomutID, "k1");
  EXPECT_FALSE(ret->Ok);
  EXPECT_EQ(ret->Hata, "komut_onaylanmadi");
  EXPECT_TRUE(ret->Alanlar.empty());
  EXPECT_EQ(d.sistem->girisler, 0);
  EXPECT_TRUE(d.gunluk.Var("msg=\"onaylanmamış komut reddedildi\" oturum=o1 komut=disk_durumu"));
  EXPECT_TRUE(d.gunluk.Bekle("msg=\"aktif olmayan oturuma komut yok sayıldı\" oturum=baska"));

  d.relay->Gonder(komutYap("o1", "k2", "sistem_bilgisi"));
  auto sonuc = d.relay->Bekle<protokol::Sonuc>();
  ASSERT_TRUE(sonuc);
  EXPECT_EQ(sonuc->OturumID, "o1");
  EXPECT_EQ(sonuc->KomutID, "k2");
  EXPECT_TRUE(sonuc->Ok);
  EXPECT_EQ(d.sistem->girisler, 1);
  // The progress text while it ran, then how it ended.
  const auto durumlar = pencere->Durumlar();
  ASSERT_GE(durumlar.size(), 2u);
  EXPECT_EQ(durumlar[durumlar.size() - 2], *protokol::KomutDurumMetni("sistem_bilgisi"));
  EXPECT_EQ(durumlar.back(), "Tamamlandı: Sistem bilgisi");
}

TEST(Komut, KararinHemenArdindakiKomutCevaplanir) {
  Oturumlu d;
  d.Hazirla();
  // The relay sends the command the moment the accepting decision is written, and the agent's
  // decision task is held until that command has been dealt with.
  d.relay->hat().YazildiAyarla([&d](const std::string& cerceve) {
    if (cerceve.find("\"karar\"") == std::string::npos) return;
    auto p = protokol::Paketle(std::make_unique<protokol::Komut>(komutYap("o1", "k1", "sistem_bilgisi")).get());
    ASSERT_TRUE(p);
    d.relay->hat().ajana.Koy(Cerceve{CerceveTipi::Metin, *p});
    EXPECT_TRUE(OrtakOlaylar().Bekle(
        [&d] { return d.sistem->girisler > 0 || d.gunluk.Var("aktif olmayan oturuma komut yok sayıldı"); }));
  });
  d.relay->Gonder(istekYap("o1", {"sistem_bilgisi"}));
  auto karar = d.relay->Bekle<protokol::Karar>();
  ASSERT_TRUE(karar);
  EXPECT_TRUE(karar->Onay);
  auto sonuc = d.relay->Bekle<protokol::Sonuc>();
  ASSERT_TRUE(sonuc);
  EXPECT_EQ(sonuc->KomutID, "k1");
  EXPECT_TRUE(sonuc->Ok);
  EXPECT_FALSE(d.gunluk.Var("aktif olmayan oturuma komut yok sayıldı"));
}

TEST(Komut, KararYazilamazsaOturumAcilmaz) {
  Oturumlu d;
  d.Hazirla();
  d.relay->hat().YazmaHatasiAyarla([](const std::string& cerceve) {
    return cerceve.find("\"karar\"") != std::string::npos ? Hata::Yeni("bellek: yazılamadı") : Hata();
  });
  d.relay->Gonder(istekYap("o1", {"sistem_bilgisi"}));
  ASSERT_TRUE(d.gunluk.Bekle("msg=\"karar gönderilemedi\" hata=\"baglanti: yazma: bellek: yazılamadı\""));
  EXPECT_TRUE(d.arayuz->Pencereler().empty());
  // The request is over: the code window is called back.
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.KodPencereleri().size() == 2; }));
  EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, true}));
  // The broken connection is replaced, and the old session did not survive it.
  auto yeni = d.BaglanKaydol();
  ASSERT_TRUE(yeni);
  yeni->Gonder(komutYap("o1", "k1", "sistem_bilgisi"));
  EXPECT_TRUE(d.gunluk.Bekle("msg=\"aktif olmayan oturuma komut yok sayıldı\" oturum=o1"));
}

TEST(Komut, YazilamayanSonuclarGunluklenir) {
  const struct {
    const char* komut;
    const char* cerceve;  // the agent's write of a frame holding this fails
    const char* satir;
  } durumlar[] = {
      {"disk_durumu", "komut_onaylanmadi", "msg=\"ret sonucu gönderilemedi\" hata=\"baglanti: yazma: bellek: yazılamadı\" komut=disk_durumu"},
      {"sistem_bilgisi", "\"sonuc\"", "msg=\"sonuç gönderilemedi\" hata=\"baglanti: yazma: bellek: yazılamadı\" komut=sistem_bilgisi"},
  };
  for (const auto& durum : durumlar) {
    SCOPED_TRACE(durum.komut);
    Oturumlu d;
    d.Hazirla();
    ASSERT_TRUE(d.Ac("o1", {"sistem_bilgisi"}));
    const std::string parca = durum.cerceve;
    d.relay->hat().YazmaHatasiAyarla([parca](const std::string& cerceve) {
      return cerceve.find(parca) != std::string::npos ? Hata::Yeni("bellek: yazılamadı") : Hata();
    });
    d.relay->Gonder(komutYap("o1", "k1", durum.komut));
    EXPECT_TRUE(d.gunluk.Bekle(durum.satir));
    EXPECT_TRUE(d.relay->KapanmasiniBekle());
  }
}

TEST(Oturum, RelayKapatiHerKimlikleOturumuBitirir) {
  Oturumlu d;
  d.Hazirla();
  auto pencere = d.Ac("o1", {"sistem_bilgisi"});
  ASSERT_TRUE(pencere);
  protokol::Kapat kapat;
  kapat.OturumID = "baska";
  kapat.Neden = "tamam";
  d.relay->Gonder(kapat);
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return pencere->Kapandi(); }));
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.KodPencereleri().size() == 2; }));
  EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(d.gunluk.Var("msg=\"relay oturumu kapattı\" neden=tamam oturum=baska"));
  d.relay->Gonder(komutYap("o1", "k1", "sistem_bilgisi"));
  EXPECT_TRUE(d.gunluk.Bekle("msg=\"aktif olmayan oturuma komut yok sayıldı\" oturum=o1"));
  // The relay's close sends nothing back, and kilit_ac only gets logged: the next frame is the
  // decision on a new request.
  protokol::KilitAc kilitAc;
  d.relay->Gonder(kilitAc);
  d.arayuz->OnayAyarla([](const BaglamPtr&, std::string_view) { return ui::OnayRet; });
  auto karar = d.Iste(istekYap("o2", {"sistem_bilgisi"}));
  ASSERT_TRUE(karar);
  EXPECT_EQ(karar->OturumID, "o2");
  EXPECT_TRUE(d.gunluk.Var("msg=\"beklenmeyen mesaj yok sayıldı\" tip=kilit_ac"));
}

TEST(Oturum, PencereAcilirkenBitenOturumunPenceresiKapanir) {
  Oturumlu d;
  d.Hazirla();
  // The relay closes the session while its window is still opening.
  d.arayuz->AcilirkenAyarla([&d] {
    protokol::Kapat kapat;
    kapat.OturumID = "o1";
    kapat.Neden = "tamam";
    d.relay->Gonder(kapat);
    EXPECT_TRUE(d.gunluk.Bekle("relay oturumu kapattı"));
  });
  auto karar = d.Iste(istekYap("o1", {"sistem_bilgisi"}));
  ASSERT_TRUE(karar && karar->Onay);
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.arayuz->Pencereler().size() == 1; }));
  auto pencere = d.arayuz->Pencereler()[0];
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return pencere->Kapandi() && d.KodPencereleri().size() == 2; }));
  // The code window comes back although the session's end found no window to close.
  EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, true}));
}

TEST(Oturum, KullaniciKesinceKapatGider) {
  Oturumlu d;
  d.Hazirla();
  auto pencere = d.Ac("o1", {"sistem_bilgisi"});
  ASSERT_TRUE(pencere);
  pencere->Kes();
  auto kapat = d.relay->Bekle<protokol::Kapat>();
  ASSERT_TRUE(kapat);
  EXPECT_EQ(kapat->OturumID, "o1");
  EXPECT_EQ(kapat->Neden, "kullanici");
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return pencere->Kapandi() && d.KodPencereleri().size() == 2; }));
  EXPECT_TRUE(d.gunluk.Var("msg=\"kullanıcı oturumu kesti\" oturum=o1"));
  d.relay->Gonder(komutYap("o1", "k1", "sistem_bilgisi"));
  EXPECT_TRUE(d.gunluk.Bekle("msg=\"aktif olmayan oturuma komut yok sayıldı\" oturum=o1"));
}

TEST(Oturum, YeniIstekEskiOturumuKapatsizBitirir) {
  Oturumlu d;
  d.Hazirla();
  auto eski = d.Ac("o1", {"sistem_bilgisi"});
  ASSERT_TRUE(eski);
  auto yeni = d.Ac("o2", {"sistem_bilgisi"});
  ASSERT_TRUE(yeni);
  EXPECT_TRUE(eski->Kapandi());
  EXPECT_FALSE(yeni->Kapandi());
  // Closing the old window is no cut by the user: no Kapat goes out, the next frame is the result.
  d.relay->Gonder(komutYap("o2", "k1", "sistem_bilgisi"));
  auto sonuc = d.relay->Bekle<protokol::Sonuc>();
  ASSERT_TRUE(sonuc);
  EXPECT_EQ(sonuc->OturumID, "o2");
  // The code window stays hidden: the new session's window is on screen.
  EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, false}));
}

// A session whose window could not be opened still brings the code window back when it ends.
TEST(Oturum, PenceresizOturumBitinceKodPenceresiGelir) {
  Oturumlu d;
  d.arayuz->oturumAcilamaz = true;
  d.Hazirla();
  auto karar = d.Iste(istekYap("o1", {"sistem_bilgisi"}));
  ASSERT_TRUE(karar && karar->Onay);
  ASSERT_TRUE(d.gunluk.Bekle("oturum penceresi açılamadı"));
  EXPECT_EQ(d.KodPencereleri(), std::vector<bool>{false});
  protokol::Kapat kapat;
  kapat.OturumID = "o1";
  kapat.Neden = "tamam";
  d.relay->Gonder(kapat);
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.KodPencereleri().size() == 2; }));
  EXPECT_EQ(d.KodPencereleri(), (std::vector<bool>{false, true}));
}

TEST(Oturum, OturumBitinceGecSonucGonderilmez) {
  Oturumlu d;
  d.sistem->tut = true;
  d.Hazirla();
  auto pencere = d.Ac("o1", {"sistem_bilgisi"});
  ASSERT_TRUE(pencere);
  d.relay->Gonder(komutYap("o1", "k1", "sistem_bilgisi"));
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.sistem->girisler == 1; }));
  protokol::Kapat kapat;
  kapat.OturumID = "o1";
  kapat.Neden = "tamam";
  d.relay->Gonder(kapat);
  // The window closes once the session state has been cleared.
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return pencere->Kapandi(); }));
  d.sistem->birak->Ver();
  ASSERT_TRUE(d.gunluk.Bekle("msg=\"oturum kapandı, geç sonuç gönderilmedi\" oturum=o1 komut=sistem_bilgisi"));
  // Nothing was written for k1: the next frame is the decision on a new request.
  d.arayuz->OnayAyarla([](const BaglamPtr&, std::string_view) { return ui::OnayRet; });
  auto karar = d.Iste(istekYap("o2", {"sistem_bilgisi"}));
  ASSERT_TRUE(karar);
}

TEST(Oturum, KomutlarAyniAndaCalisir) {
  Oturumlu d;
  d.sistem->tut = true;
  d.Hazirla();
  ASSERT_TRUE(d.Ac("o1", {"sistem_bilgisi"}));
  for (const char* id : {"k1", "k2", "k3"}) d.relay->Gonder(komutYap("o1", id, "sistem_bilgisi"));
  // All three are inside the executor at once before any is let go.
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.sistem->girisler == 3; }));
  d.sistem->birak->Ver();
  std::set<std::string> gelen;
  for (int i = 0; i < 3; ++i) {
    auto s = d.relay->Bekle<protokol::Sonuc>();
    ASSERT_TRUE(s);
    gelen.insert(s->KomutID);
  }
  EXPECT_EQ(gelen, (std::set<std::string>{"k1", "k2", "k3"}));
}

// A package manager that is there and installs, and a drive mapping that maps; each counts its runs.
struct SahteKurulum final : komut::KurulumOkuyucu {
  std::atomic<int> calisma{0};
  std::string Ortam(std::string_view ad) override { return ad == "LOCALAPPDATA" ? "/yerel" : ""; }
  char YolAyirici() override { return '/'; }
  bool DosyaVar(const std::string&) override { return calisma > 0; }
  bool YolVar(const std::string&) override { return true; }
  komut::KurulumCalismasi Calistir(const BaglamPtr&, const std::string&, const std::vector<std::string>&) override {
    ++calisma;
    return {0u, ""};
  }
};
struct SahteSurucu final : komut::SurucuServisi {
  std::atomic<int> esleme{0};
  std::optional<std::string> MevcutBaglanti(const std::string&) override { return std::nullopt; }
  std::uint32_t Bagla(const std::string&, const std::string&, bool) override {
    ++esleme;
    return 0;
  }
};
struct SahteCozucu final : komut::AgServisi {
  Beklenen<std::vector<std::string>> Coz(const BaglamPtr&, const std::string&) override {
    return std::vector<std::string>{"10.1.2.3"};
  }
  Hata Baglan(const BaglamPtr&, const std::string&, std::uint16_t, std::chrono::milliseconds) override {
    return Hata::Yeni("yok");
  }
};

// The second confirmation of the commands that change the machine: only an answer of "yes" lets
// them run; a question that cannot be shown (the dialogs worked at consent, not any more) refuses;
// a command that cannot happen is refused before anything is asked. The window's line tells the end.
TEST(Oturum, IkinciOnay) {
  enum Hizmet { Var, Yok };
  const struct {
    const char* ad;
    const char* komut;
    protokol::Harita parametre;
    Hizmet hizmet;
    bool kullanilabilir;  // the dialogs at the time of the command
    ui::OnaySonucu cevap;
    const char* hata;  // "" when it ran
    bool sorulur;
    const char* satir;  // the window's line at the end
  } durumlar[] = {
      {"install confirmed", "program_kur", {{"paket", "winscp"}}, Var, true, ui::OnayKabul, "", true,
       "Tamamlandı: Program kurulumu"},
      {"install refused", "program_kur", {{"paket", "winscp"}}, Var, true, ui::OnayRet, "kurulum_reddedildi", true,
       "Program kurulamadı"},
      {"install unanswered", "program_kur", {{"paket", "winscp"}}, Var, true, ui::OnayZamanAsimi,
       "kurulum_reddedildi", true, "Program kurulamadı"},
      {"install question not shown", "program_kur", {{"paket", "winscp"}}, Var, true, ui::OnayGosterilemedi,
       "kurulum_reddedildi", true, "Program kurulamadı"},
      {"dialogs gone by the install", "program_kur", {{"paket", "winscp"}}, Var, false, ui::OnayKabul,
       "kurulum_reddedildi", false, "Program kurulamadı"},
      {"no installer", "program_kur", {{"paket", "winscp"}}, Yok, true, ui::OnayKabul, "desteklenmiyor", false,
       "Program kurulamadı"},
      {"mapping confirmed", "ag_surucu_esle", {{"harf", "Z"}, {"yol", "\\\\dosya\\ortak"}}, Var, true,
       ui::OnayKabul, "", true, "Tamamlandı: Ağ sürücüsü eşleme"},
      {"mapping refused", "ag_surucu_esle", {{"harf", "Z"}, {"yol", "\\\\dosya\\ortak"}}, Var, true, ui::OnayRet,
       "esleme_reddedildi", true, "Ağ sürücüsü bağlanamadı"},
      {"dialogs gone by the mapping", "ag_surucu_esle", {{"harf", "Z"}, {"yol", "\\\\dosya\\ortak"}}, Var, false,
       ui::OnayKabul, "esleme_reddedildi", false, "Ağ sürücüsü bağlanamadı"},
      {"loopback server", "ag_surucu_esle", {{"harf", "Z"}, {"yol", "\\\\127.0.0.1\\c$"}}, Var, true,
       ui::OnayKabul, "sunucu_yasak", false, "Ağ sürücüsü bağlanamadı"},
      {"no mapping service", "ag_surucu_esle", {{"harf", "Z"}, {"yol", "\\\\dosya\\ortak"}}, Yok, true,
       ui::OnayKabul, "desteklenmiyor", false, "Ağ sürücüsü bağlanamadı"},
  };
  for (const auto& durum : durumlar) {
    SCOPED_TRACE(durum.ad);
    Oturumlu d;
    auto kurulum = std::make_shared<SahteKurulum>();
    auto surucu = std::make_shared<SahteSurucu>();
    if (durum.hizmet == Var) {
      d.servisler.Koy<komut::KurulumOkuyucu>(kurulum);
      d.servisler.Koy<komut::SurucuServisi>(surucu);
    }
    d.servisler.Koy<komut::AgServisi>(std::make_shared<SahteCozucu>());
    d.Hazirla();
    auto pencere = d.Ac("o1", {durum.komut});
    ASSERT_TRUE(pencere);
    BaglamPtr soruBaglami;
    d.arayuz->OnayAyarla([&](const BaglamPtr& b, std::string_view) {
      soruBaglami = b;
      return durum.cevap;
    });
    d.arayuz->kullanilabilir = durum.kullanilabilir;
    d.relay->Gonder(komutYap("o1", "k1", durum.komut, durum.parametre));
    auto sonuc = d.relay->Bekle<protokol::Sonuc>();
    ASSERT_TRUE(sonuc);
    EXPECT_EQ(sonuc->KomutID, "k1");
    EXPECT_EQ(sonuc->Hata, durum.hata);
    const bool calisti = std::string(durum.hata).empty();
    EXPECT_EQ(kurulum->calisma + surucu->esleme, calisti ? 1 : 0);
    ASSERT_EQ(d.arayuz->Sorular().size(), durum.sorulur ? 2u : 1u);
    if (durum.sorulur) {
      const std::string soru = d.arayuz->Sorular()[1];
      if (std::string(durum.komut) == "program_kur") {
        EXPECT_EQ(soru, "Vori destek isteği\n\nWinSCP programı bilgisayarınıza kurulacak (Velnor onaylı katalogdan, "
                        "sizin hesabınıza).\n\nKurulumu onaylıyor musunuz?");
      } else {
        EXPECT_NE(soru.find("\\\\dosya\\ortak ağ paylaşımı bilgisayarınıza Z: sürücüsü"), std::string::npos) << soru;
      }
      const auto sureler = d.saat->Sureler();
      EXPECT_NE(std::find(sureler.begin(), sureler.end(), std::chrono::nanoseconds(60s)), sureler.end());
      ASSERT_TRUE(soruBaglami);
      EXPECT_TRUE(soruBaglami->SonTarih().has_value());
    }
    if (!calisti && durum.sorulur) {
      EXPECT_TRUE(d.gunluk.Var("msg=\"ikinci onay verilmedi\" oturum=o1 komut=" + std::string(durum.komut)));
    }
    ASSERT_FALSE(pencere->Durumlar().empty());
    EXPECT_EQ(pencere->Durumlar().back(), durum.satir);
  }
}

// However many commands the relay sends at once, a session runs four of them; the rest wait in
// order and all are answered.
TEST(Oturum, EnCokDortKomutAyniAnda) {
  Oturumlu d;
  d.sistem->tut = true;
  d.Hazirla();
  ASSERT_TRUE(d.Ac("o1", {"sistem_bilgisi"}));
  std::set<std::string> gonderilen;
  for (int i = 0; i < 12; ++i) {
    gonderilen.insert("k" + std::to_string(i));
    d.relay->Gonder(komutYap("o1", "k" + std::to_string(i), "sistem_bilgisi"));
  }
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.sistem->girisler == 4; }));
  // Before the limit all twelve were inside at once.
  EXPECT_FALSE(OrtakOlaylar().Bekle([&] { return d.sistem->girisler > 4; }, 300ms));
  d.sistem->birak->Ver();
  std::set<std::string> gelen;
  for (int i = 0; i < 12; ++i) {
    auto s = d.relay->Bekle<protokol::Sonuc>();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Ok);
    gelen.insert(s->KomutID);
  }
  EXPECT_EQ(gelen, gonderilen);
}

TEST(Oturum, YeniKodOturumuVeBaglantiyiBitirir) {
  Oturumlu d;
  d.Hazirla();
  auto pencere = d.Ac("o1", {"sistem_bilgisi"});
  ASSERT_TRUE(pencere);
  const std::string eskiAnahtar = d.anahtar.halka->Pubkey();
  d.istemci->YeniKodIste();
  EXPECT_TRUE(pencere->Kapandi());
  EXPECT_TRUE(d.relay->KapanmasiniBekle());
  auto relay = d.tasima->Kabul();
  ASSERT_TRUE(relay);
  auto kayit = Kaydet(*relay, "relay.test", "777888");
  ASSERT_TRUE(kayit);
  EXPECT_NE(kayit->Pubkey, eskiAnahtar);
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.Kodlar().size() == 2; }));
  EXPECT_EQ(d.Kodlar().back(), "777888");
  EXPECT_TRUE(d.saat->Beklemeler().empty());
  // The old connection got nothing after the decision: no Kapat for the session the new code ended.
  EXPECT_TRUE(d.relay->hat().relaye.Bos());
}

// A session on its own, over an in-memory connection, its executor reading the fake machine.
struct TekOturum {
  TekOturum() {
    std::tie(baglanti, kes) = Baglam::Iptalli(Baglam::Arka());
    komut::Servisler s;
    s.Koy<komut::SistemOkuyucu>(sistem);
    oturum = std::make_shared<Oturum>(Oturum::Cevre{baglanti, kanal, nullptr, gunluk.Ptr(), gorevler},
                                      istekYap("o1", {"sistem_bilgisi"}), komut::YeniYurutucu(false, s));
  }
  ~TekOturum() {
    oturum->Bitir();
    sistem->birak->Ver();
    kes();
    EXPECT_TRUE(gorevler->Bekle(kUzun));
  }
  void Gonder(const std::string& id) {
    oturum->KomutAl(std::make_shared<protokol::Komut>(komutYap("o1", id, "sistem_bilgisi")));
  }
  std::shared_ptr<Hat> hat = std::make_shared<Hat>();
  KanalPtr kanal = std::make_shared<Kanal>(std::make_shared<BellekBaglanti>(hat));
  RelayUcu relay{hat};
  std::shared_ptr<SahteSistem> sistem = std::make_shared<SahteSistem>();
  yorvel::test::GunlukYakalayici gunluk;
  std::shared_ptr<Gorevler> gorevler = std::make_shared<Gorevler>();
  BaglamPtr baglanti;
  IptalFn kes;
  OturumPtr oturum;
};

// Its end cancels its context and closes its window; a window that comes later stays the opener's,
// and a command that comes later is not run and gets no answer.
TEST(TekOturum, BitinceBaglamPencereVeKomutlar) {
  TekOturum d;
  auto pencere = std::make_shared<SahtePencere>();
  ASSERT_TRUE(d.oturum->PencereAl(pencere));
  d.oturum->Bitir();
  d.oturum->Bitir();  // again: nothing more
  EXPECT_TRUE(d.oturum->Baglami()->Bitti());
  EXPECT_TRUE(pencere->Kapandi());
  auto gec = std::make_shared<SahtePencere>();
  EXPECT_FALSE(d.oturum->PencereAl(gec));
  EXPECT_FALSE(gec->Kapandi());
  d.Gonder("k1");
  ASSERT_TRUE(d.gunluk.Bekle("msg=\"aktif olmayan oturuma komut yok sayıldı\" oturum=o1"));
  EXPECT_EQ(d.sistem->girisler, 0);
  EXPECT_TRUE(d.hat->relaye.Bos());
}

// With four commands running and 256 waiting, the next is refused at once on the reader's thread;
// the others are all answered once the machine answers.
TEST(TekOturum, DoluSiraReddeder) {
  TekOturum d;
  d.sistem->tut = true;
  for (int i = 0; i < 4; ++i) d.Gonder("k" + std::to_string(i));
  ASSERT_TRUE(OrtakOlaylar().Bekle([&] { return d.sistem->girisler == 4; }));
  for (int i = 4; i < 260; ++i) d.Gonder("k" + std::to_string(i));
  d.Gonder("fazla");
  auto ret = d.relay.Bekle<protokol::Sonuc>();
  ASSERT_TRUE(ret);
  EXPECT_EQ(ret->KomutID, "fazla");
  EXPECT_FALSE(ret->Ok);
  EXPECT_EQ(ret->Hata, "komut_sirasi_dolu");
  EXPECT_TRUE(d.gunluk.Var("msg=\"komut sırası dolu, komut reddedildi\" oturum=o1 komut=sistem_bilgisi"));
  d.sistem->birak->Ver();
  std::set<std::string> gelen;
  for (int i = 0; i < 260; ++i) {
    auto s = d.relay.Bekle<protokol::Sonuc>();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Ok);
    gelen.insert(s->KomutID);
  }
  EXPECT_EQ(gelen.size(), 260u);
  EXPECT_EQ(gelen.count("fazla"), 0u);
}

}  // namespace
}  // namespace yorvel::baglanti::test
