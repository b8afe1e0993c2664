// Registration: challenge and signature, the access code, collisions, take-over and refusals.
#include <gtest/gtest.h>

#include <set>

#include "protokol/kurallar.h"
#include "relay/cekirdek/kod.h"
#include "relay/cekirdek/sahte_ajan.h"

namespace yorvel::relay::test {
namespace {

class KayitTest : public ::testing::Test {
 protected:
  Durum durum_ = *YeniDurum();
  std::shared_ptr<BellekDepo> depo_ = std::make_shared<BellekDepo>();
  std::shared_ptr<SahteSaat> saat_ = std::make_shared<SahteSaat>();
  RelayAyarlari ayarlar_;
  std::unique_ptr<Relay> relay_;

  Relay& R() {
    if (!relay_) {
      depo_->durum = durum_;
      relay_ = std::make_unique<Relay>(ayarlar_, durum_, depo_, std::make_shared<Gunlukcu>([](std::string_view) {}),
                                       saat_);
    }
    return *relay_;
  }
};

TEST(KodTuretTest, AnahtarVeSirdanBelirlenir) {
  Baytlar sir(32, 7), baskaSir(32, 8), a(32, 1), b(32, 2);
  std::string kod = KodTuret(sir, a);
  EXPECT_TRUE(protokol::KodGecerli(kod)) << kod;
  EXPECT_EQ(kod, KodTuret(sir, a));
  EXPECT_NE(kod, KodTuret(sir, b));
  EXPECT_NE(kod, KodTuret(baskaSir, a));
}

TEST_F(KayitTest, KodAyniAnahtardaKaliyorYeniAnahtardaDegisiyor) {
  SahteAjan ajan;
  auto meydan = ajan.Baslat(R());
  ASSERT_NE(meydan, nullptr);
  EXPECT_EQ(meydan->Zaman, "2027-01-15T08:00:00Z");
  auto nonce = protokol::NonceCoz(meydan->Nonce);
  ASSERT_TRUE(nonce.Tamam());
  R().Geldi(ajan.id, ajan.ImzaMetni(*meydan));
  auto ok = ajan.uc->Tek<protokol::KayitOk>();
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->Kod, KodTuret(durum_.sir, ajan.anahtar.genel));
  EXPECT_EQ(ok->TakmaAd, "");
  ASSERT_EQ(depo_->yazma, 1u);  // a new key is written down, with what the device said of itself
  EXPECT_EQ(depo_->durum.cihazlar.at(ajan.Pubkey()).kod, ok->Kod);
  ASSERT_TRUE(depo_->sonBeyan.has_value());
  EXPECT_EQ(depo_->sonBeyan->ad, "PC-1");

  // Reconnecting with the same key: same code, a fresh nonce, the older connection is closed.
  auto eskiUc = ajan.uc;
  auto ikinci = ajan.Baslat(R());
  ASSERT_NE(ikinci, nullptr);
  EXPECT_NE(ikinci->Nonce, meydan->Nonce);
  R().Geldi(ajan.id, ajan.ImzaMetni(*ikinci));
  auto ok2 = ajan.uc->Tek<protokol::KayitOk>();
  ASSERT_NE(ok2, nullptr);
  EXPECT_EQ(ok2->Kod, ok->Kod);
  EXPECT_TRUE(eskiUc->Kapandi());
  EXPECT_FALSE(ajan.uc->Kapandi());
  EXPECT_EQ(depo_->yazma, 1u);
  ASSERT_EQ(R().Cihazlar().size(), 1u);
  EXPECT_EQ(R().Cihazlar()[0].ad, "PC-1");

  // The old connection's end does not remove the device that took over.
  R().Koptu(1);
  EXPECT_EQ(R().Cihazlar().size(), 1u);

  SahteAjan baska;
  EXPECT_NE(baska.Kod(R()), ok->Kod);
  EXPECT_EQ(R().Cihazlar().size(), 2u);
}

TEST_F(KayitTest, BaskaAnahtarinKodunaCakisma) {
  SahteAjan ajan, sahibi;
  std::string kod = KodTuret(durum_.sir, ajan.anahtar.genel);
  durum_.cihazlar[sahibi.Pubkey()] = CihazKaydi{sahibi.Pubkey(), kod, ""};
  auto m = ajan.KayitOl(R());
  auto* hata = dynamic_cast<protokol::KayitHata*>(m.get());
  ASSERT_NE(hata, nullptr);
  EXPECT_EQ(hata->Neden, "cakisma");
  EXPECT_TRUE(ajan.uc->Kapandi());
  EXPECT_TRUE(R().Cihazlar().empty());
}

TEST_F(KayitTest, ReddedilenKayitlar) {
  struct Durumu {
    const char* ad;
    std::function<void(SahteAjan&, Relay&)> adim;
    const char* neden;  // nullptr: closed without an answer
  };
  const Durumu durumlar[] = {
      {"yanlış host imzası",
       [](SahteAjan& a, Relay& r) {
         auto m = a.Baslat(r);
         a.host = "baska.example";
         r.Geldi(a.id, a.ImzaMetni(*m));
       },
       "imza"},
      {"başka anahtarın imzası",
       [](SahteAjan& a, Relay& r) {
         auto m = a.Baslat(r);
         SahteAjan b;
         r.Geldi(a.id, b.ImzaMetni(*m));
       },
       "imza"},
      {"kayıttan önce imza",
       [](SahteAjan& a, Relay& r) {
         a.id = r.Baglandi(a.uc);
         protokol::Imza i;
         i.Imza = protokol::Base64Kodla(Baytlar(64, 1));
         r.Geldi(a.id, Paket(i));
       },
       "gecersiz"},
      {"çöp çerçeve", [](SahteAjan& a, Relay& r) { r.Geldi(a.id = r.Baglandi(a.uc), "{\"tip\":"); },
       "gecersiz"},
      {"kurallara uymayan kayıt",
       [](SahteAjan& a, Relay& r) {
         a.id = r.Baglandi(a.uc);
         r.Geldi(a.id, R"({"tip":"kayit","proto":1,"pubkey":"AAAA","platform":"windows"})");
       },
       "gecersiz"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteAjan ajan;
    d.adim(ajan, R());
    auto hepsi = ajan.uc->Al();
    ASSERT_EQ(hepsi.size(), 1u);
    auto* hata = dynamic_cast<protokol::KayitHata*>(hepsi[0].get());
    ASSERT_NE(hata, nullptr);
    EXPECT_EQ(hata->Neden, d.neden);
    EXPECT_TRUE(ajan.uc->Kapandi());
  }
  EXPECT_TRUE(R().Cihazlar().empty());
  EXPECT_EQ(depo_->yazma, 0u);
}

TEST_F(KayitTest, EskiProtokoleGuncelle) {
  ayarlar_.enAzProto = 2;
  SahteAjan eski;
  eski.id = R().Baglandi(eski.uc);
  R().Geldi(eski.id, Paket(eski.KayitMesaji()));
  auto guncelle = eski.uc->Tek<protokol::KayitHata>();
  ASSERT_NE(guncelle, nullptr);
  EXPECT_EQ(guncelle->Neden, "guncelle");
  EXPECT_TRUE(eski.uc->Kapandi());
}

TEST_F(KayitTest, DoluRelayYeniCihaziReddederAmaDevralmayaIzinVerir) {
  ayarlar_.enCokCihaz = 1;
  SahteAjan ilk, ikinci;
  std::string kod = ilk.Kod(R());
  auto m = ikinci.KayitOl(R());
  auto* hata = dynamic_cast<protokol::KayitHata*>(m.get());
  ASSERT_NE(hata, nullptr);
  EXPECT_EQ(hata->Neden, "dolu");
  EXPECT_EQ(ilk.Kod(R()), kod);  // the same key again is a take-over, not a new device
}

TEST_F(KayitTest, KaynakBasinaKayitSiniri) {
  ayarlar_.kayitHakki = 3;
  ayarlar_.kayitAraligi = std::chrono::seconds(10);
  const struct {
    const char* kaynak;
    int sonraSn;  // waited before this registration
    bool kabul;
  } adimlar[] = {
      {"198.51.100.1", 0, true},   {"198.51.100.1", 0, true}, {"198.51.100.1", 0, true},
      {"198.51.100.1", 0, false},  // the burst is spent
      {"198.51.100.2", 0, true},   // another source has its own
      {"198.51.100.1", 9, false},  {"198.51.100.1", 1, true},   // one more per interval
      {"198.51.100.1", 0, false},  // a refusal does not count against the source
      {"198.51.100.1", 30, true},  {"198.51.100.1", 0, true}, {"198.51.100.1", 0, true},
      {"198.51.100.1", 0, false},  // whole again, not more
  };
  SahteAjan ajan;
  for (std::size_t i = 0; i < std::size(adimlar); ++i) {
    const auto& a = adimlar[i];
    SCOPED_TRACE("adım " + std::to_string(i) + " " + a.kaynak);
    saat_->Ilerlet(std::chrono::seconds(a.sonraSn));
    R().Tik();
    ajan.uc = std::make_shared<SahteUc>();
    ajan.id = R().Baglandi(ajan.uc, a.kaynak);
    R().Geldi(ajan.id, Paket(ajan.KayitMesaji()));
    auto cevap = ajan.uc->Al();
    ASSERT_EQ(cevap.size(), 1u);
    if (a.kabul) {
      EXPECT_EQ(cevap[0]->MesajTipi(), "meydan");
    } else {
      auto* hata = dynamic_cast<protokol::KayitHata*>(cevap[0].get());
      ASSERT_NE(hata, nullptr) << cevap[0]->MesajTipi();
      EXPECT_EQ(hata->Neden, "dolu");  // the agent backs off on it
      EXPECT_TRUE(ajan.uc->Kapandi());
    }
  }
}

TEST_F(KayitTest, GorulmeyenAnahtarlarUnutulurSinirdaEnEskisiYerVerir) {
  using namespace std::chrono_literals;
  ayarlar_.unutmaSuresi = 24h * 90;
  ayarlar_.enCokAnahtar = 3;
  SahteAjan unutulmus, tarihsiz, a, b, c, d, e;
  auto bilinen = [&](SahteAjan& s, std::string ad, std::chrono::system_clock::time_point son) {
    durum_.cihazlar[s.Pubkey()] = CihazKaydi{s.Pubkey(), KodTuret(durum_.sir, s.anahtar.genel), std::move(ad), son};
  };
  // From the file: a key last seen 91 days ago, with an alias, and one from a file that kept no date.
  bilinen(unutulmus, "yardim", saat_->DuvarSimdi() - 24h * 91);
  bilinen(tarihsiz, "", {});
  const auto basla = saat_->DuvarSimdi();
  auto kayitli = [&] {
    std::set<std::string> publer;
    for (const auto& [pub, _] : depo_->durum.cihazlar) publer.insert(pub);
    return publer;
  };

  R();  // the 91-day-old key is forgotten at the start, the undated one counted from then
  EXPECT_EQ(kayitli(), (std::set<std::string>{tarihsiz.Pubkey()}));
  EXPECT_EQ(depo_->durum.cihazlar.at(tarihsiz.Pubkey()).sonGorulme, basla);
  a.Kod(R());
  EXPECT_EQ(kayitli(), (std::set<std::string>{tarihsiz.Pubkey(), a.Pubkey()}));
  protokol::TakmaAd t;
  t.TakmaAd = "yardim";  // its alias is free again
  R().Geldi(a.id, Paket(t));
  auto s = a.uc->Tek<protokol::TakmaAdSonuc>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->Ok) << s->Neden;

  saat_->Ilerlet(1h);
  b.Kod(R());
  R().Koptu(b.id);
  saat_->Ilerlet(1h);
  c.Kod(R());  // at the cap: the longest unseen key that is not connected gives way
  EXPECT_EQ(kayitli(), (std::set<std::string>{a.Pubkey(), b.Pubkey(), c.Pubkey()}));
  d.Kod(R());
  EXPECT_EQ(kayitli(), (std::set<std::string>{a.Pubkey(), c.Pubkey(), d.Pubkey()}));
  auto m = e.KayitOl(R());  // every known key is connected
  auto* hata = dynamic_cast<protokol::KayitHata*>(m.get());
  ASSERT_NE(hata, nullptr);
  EXPECT_EQ(hata->Neden, "dolu");

  // A known key's registration is written down once a day, not every time.
  // A changed name or version is written at once.
  std::size_t yazilan = depo_->yazma;
  saat_->Ilerlet(21h);  // 23 hours after its first
  a.Kod(R());
  EXPECT_EQ(depo_->yazma, yazilan);
  saat_->Ilerlet(2h);
  a.Kod(R());
  ASSERT_EQ(depo_->yazma, yazilan + 1);
  EXPECT_EQ(depo_->durum.cihazlar.at(a.Pubkey()).sonGorulme, saat_->DuvarSimdi());
  a.ad = "PC-2";
  a.Kod(R());
  ASSERT_EQ(depo_->yazma, yazilan + 2);
  EXPECT_EQ(depo_->sonBeyan->ad, "PC-2");
}

TEST_F(KayitTest, KayitSuresiDolunca) {
  ayarlar_.kayitSuresi = std::chrono::seconds(10);
  SahteAjan yavas, tamam;
  ASSERT_NE(yavas.Baslat(R()), nullptr);
  tamam.Kod(R());
  saat_->Ilerlet(std::chrono::seconds(9));
  R().Tik();
  EXPECT_FALSE(yavas.uc->Kapandi());
  saat_->Ilerlet(std::chrono::seconds(1));
  R().Tik();
  EXPECT_TRUE(yavas.uc->Kapandi());
  EXPECT_FALSE(tamam.uc->Kapandi());
}

TEST_F(KayitTest, KayitliBaglantidaCopCerceveBaglantiyiKapatir) {
  SahteAjan ajan;
  ajan.Kod(R());
  R().Geldi(ajan.id, "\x01\x02 not json");
  EXPECT_TRUE(ajan.uc->Al().empty());
  EXPECT_TRUE(ajan.uc->Kapandi());
  R().Koptu(ajan.id);
  EXPECT_TRUE(R().Cihazlar().empty());
}

}  // namespace
}  // namespace yorvel::relay::test
