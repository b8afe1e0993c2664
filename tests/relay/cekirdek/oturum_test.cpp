// Aliases and sessions: one pending request and one session per device, only listed commands go
// out, and decisions, results and closes reach the operator's event stream.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>

#include "protokol/kurallar.h"
#include "relay/cekirdek/kod.h"
#include "relay/cekirdek/sahte_ajan.h"

namespace yorvel::relay::test {
namespace {

class OturumTest : public ::testing::Test {
 protected:
  std::shared_ptr<SahteSaat> saat_ = std::make_shared<SahteSaat>();
  std::shared_ptr<BellekDepo> depo_ = std::make_shared<BellekDepo>();
  Relay relay_{RelayAyarlari{}, *YeniDurum(), depo_, std::make_shared<Gunlukcu>([](std::string_view) {}), saat_};
  SahteAjan ajan_;
  std::string kod_;

  void SetUp() override { kod_ = ajan_.Kod(relay_); }

  // The types of the events after `sonra`, in order.
  std::vector<std::string> Olaylar(std::uint64_t sonra = 0) {
    std::vector<std::string> turler;
    for (const Olay& o : relay_.Olaylar().Oku(sonra, std::chrono::milliseconds(0)).olaylar) {
      rapidjson::Document d;
      d.Parse(o.json.c_str());
      EXPECT_TRUE(d.IsObject()) << o.json;
      turler.push_back(d["tur"].GetString());
    }
    return turler;
  }

  std::unique_ptr<protokol::TakmaAdSonuc> TakmaAdIste(SahteAjan& a, const std::string& ad) {
    protokol::TakmaAd t;
    t.TakmaAd = ad;
    relay_.Geldi(a.id, Paket(t));
    return a.uc->Tek<protokol::TakmaAdSonuc>();
  }

  std::string IstekGonder(std::vector<std::string> komutlar, const std::string& hedef = "") {
    auto id = relay_.IstekGonder({hedef.empty() ? kod_ : hedef, "Destek", std::move(komutlar), 60, kYonetici});
    EXPECT_TRUE(id.Tamam()) << id.hata().Metin();
    return id ? *id : std::string();
  }

  void KararVer(const std::string& oturum, bool onay) {
    protokol::Karar k;
    k.OturumID = oturum;
    k.Onay = onay;
    if (!onay) k.Neden = "kullanici";
    relay_.Geldi(ajan_.id, Paket(k));
  }
};

TEST_F(OturumTest, TakmaAdNormalizeBenzersizVeSilinebilir) {
  auto s = TakmaAdIste(ajan_, "  Çağrı Şen ");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->Ok);
  EXPECT_EQ(s->TakmaAd, "cagrisen");
  EXPECT_EQ(depo_->durum.cihazlar.at(ajan_.Pubkey()).takmaAd, "cagrisen");
  EXPECT_EQ(relay_.Cihazlar().at(0).takmaAd, "cagrisen");

  SahteAjan baska;
  baska.Kod(relay_);
  const struct {
    const char* istek;
    bool ok;
    const char* neden;
    const char* ad;
  } durumlar[] = {
      {"CAGRI-SEN", false, "dolu", ""},      // held by the first device
      {"ab", false, "gecersiz", ""},         // too short once normalised
      {"482 913", false, "gecersiz", ""},    // six digits read as an access code
      {"Ayşe 42", true, "", "ayse42"},
      {"ayse42", true, "", "ayse42"},        // the same again changes nothing
      {"", true, "", ""},                    // deletes
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.istek);
    auto r = TakmaAdIste(baska, d.istek);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Ok, d.ok);
    EXPECT_EQ(r->Neden, d.neden);
    EXPECT_EQ(r->TakmaAd, d.ad);
  }
  // A deleted alias is free again; the first device's one is returned at its next registration.
  EXPECT_TRUE(TakmaAdIste(baska, "ayse42")->Ok);
  auto yanit = ajan_.KayitOl(relay_);
  auto* ok = dynamic_cast<protokol::KayitOk*>(yanit.get());
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->TakmaAd, "cagrisen");
  // A request can name the device by its alias, in any written form.
  EXPECT_FALSE(IstekGonder({"sistem_bilgisi"}, "Çağrı Şen").empty());
}

// A state kept by an older relay may give one device another's access code as its alias: the code
// wins in every written form, and the alias is dropped.
TEST(HedefTest, AltiRakamKoddurTakmaAdDegil) {
  SahteAjan sahibi, taklitci;
  Durum durum = *YeniDurum();
  const std::string kod = KodTuret(durum.sir, sahibi.anahtar.genel);
  durum.cihazlar[taklitci.Pubkey()] =
      CihazKaydi{taklitci.Pubkey(), KodTuret(durum.sir, taklitci.anahtar.genel), kod, {}};
  Relay relay(RelayAyarlari{}, durum, std::make_shared<BellekDepo>(),
              std::make_shared<Gunlukcu>([](std::string_view) {}));
  ASSERT_EQ(sahibi.Kod(relay), kod);
  auto m = taklitci.KayitOl(relay);
  auto* ok = dynamic_cast<protokol::KayitOk*>(m.get());
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->TakmaAd, "");
  for (const std::string& hedef : {kod, protokol::KodBicimle(kod), " " + kod.substr(0, 3) + "-" + kod.substr(3)}) {
    SCOPED_TRACE(hedef);
    auto id = relay.IstekGonder({hedef, "Destek", {"sistem_bilgisi"}, 60, kYonetici});
    ASSERT_TRUE(id.Tamam()) << id.hata().Metin();
    EXPECT_NE(sahibi.uc->Tek<protokol::Istek>(), nullptr);
    EXPECT_TRUE(taklitci.uc->Al().empty());
    EXPECT_FALSE(relay.OturumKapat(kYonetici, *id));
    // The withdrawn request's close reaches the device that holds it, and only that one.
    auto kapat = sahibi.uc->Tek<protokol::Kapat>();
    ASSERT_NE(kapat, nullptr);
    EXPECT_EQ(kapat->OturumID, *id);
    EXPECT_TRUE(taklitci.uc->Al().empty());
  }
}

TEST_F(OturumTest, IstekKararKomutSonucKapat) {
  std::string oturum = IstekGonder({"sistem_bilgisi", "disk_durumu"});
  auto istek = ajan_.uc->Tek<protokol::Istek>();
  ASSERT_NE(istek, nullptr);
  EXPECT_EQ(istek->OturumID, oturum);
  EXPECT_EQ(istek->ZamanAsimiSn, 60);

  // One pending request per device; no command before the user accepts.
  auto ikinci = relay_.IstekGonder({kod_, "Bir daha", {"sistem_bilgisi"}, 60, kYonetici});
  ASSERT_FALSE(ikinci.Tamam());
  EXPECT_TRUE(ikinci.hata().Iceriyor(ErrIstekBekliyor()));
  auto erken = relay_.KomutGonder(kYonetici, oturum, "sistem_bilgisi", {});
  ASSERT_FALSE(erken.Tamam());
  EXPECT_TRUE(erken.hata().Iceriyor(ErrOturumKabulsuz()));

  KararVer(oturum, true);
  EXPECT_EQ(relay_.Cihazlar().at(0).aktifOturum, oturum);

  auto kid = relay_.KomutGonder(kYonetici, oturum, "sistem_bilgisi", {});
  ASSERT_TRUE(kid.Tamam()) << kid.hata().Metin();
  auto komut = ajan_.uc->Tek<protokol::Komut>();
  ASSERT_NE(komut, nullptr);
  EXPECT_EQ(komut->KomutID, *kid);
  EXPECT_EQ(komut->Komut, "sistem_bilgisi");

  // Names outside the request, and parameters that break the command's rules, are not sent.
  auto listede = relay_.KomutGonder(kYonetici, oturum, "ekran_goruntusu", {});
  ASSERT_FALSE(listede.Tamam());
  EXPECT_TRUE(listede.hata().Iceriyor(ErrKomutListedeYok()));
  auto kotu = relay_.KomutGonder(kYonetici, oturum, "disk_durumu", {{"x", protokol::Deger(1.0)}});
  EXPECT_FALSE(kotu.Tamam());
  EXPECT_TRUE(ajan_.uc->Al().empty());

  protokol::Sonuc s;
  s.OturumID = oturum;
  s.KomutID = *kid;
  s.Ok = true;
  s.Ozet = "Windows 10";
  relay_.Geldi(ajan_.id, Paket(s));
  s.OturumID = "baska";  // a result of another session is dropped
  relay_.Geldi(ajan_.id, Paket(s));

  protokol::Kapat k;
  k.OturumID = oturum;
  k.Neden = "kullanici";
  relay_.Geldi(ajan_.id, Paket(k));
  auto sonra = relay_.KomutGonder(kYonetici, oturum, "sistem_bilgisi", {});
  ASSERT_FALSE(sonra.Tamam());
  EXPECT_TRUE(sonra.hata().Iceriyor(ErrOturumYok()));
  EXPECT_FALSE(ajan_.uc->Kapandi());

  EXPECT_EQ(Olaylar(), (std::vector<std::string>{"cihaz_baglandi", "istek", "karar", "komut", "sonuc",
                                                 "kapat", "oturum_bitti"}));
}

TEST_F(OturumTest, OturumunBitisYollari) {
  // Refused: no session.
  std::string o1 = IstekGonder({"sistem_bilgisi"});
  KararVer(o1, false);
  EXPECT_TRUE(relay_.KomutGonder(kYonetici, o1, "sistem_bilgisi", {}).hata().Iceriyor(ErrOturumYok()));

  // A second accepted request replaces the active session.
  std::string o2 = IstekGonder({"sistem_bilgisi"});
  KararVer(o2, true);
  std::string o3 = IstekGonder({"disk_durumu"});
  KararVer(o3, true);
  EXPECT_TRUE(relay_.KomutGonder(kYonetici, o2, "sistem_bilgisi", {}).hata().Iceriyor(ErrOturumYok()));
  EXPECT_TRUE(relay_.KomutGonder(kYonetici, o3, "disk_durumu", {}).Tamam());
  ajan_.uc->Al();

  // The operator's close tells the agent.
  ASSERT_FALSE(relay_.OturumKapat(kYonetici, o3));
  auto kapat = ajan_.uc->Tek<protokol::Kapat>();
  ASSERT_NE(kapat, nullptr);
  EXPECT_EQ(kapat->OturumID, o3);
  EXPECT_EQ(kapat->Neden, "tamam");
  EXPECT_TRUE(relay_.OturumKapat(kYonetici, o3).Iceriyor(ErrOturumYok()));

  // A request nobody answers expires after its time limit and the grace period.
  std::string o4 = IstekGonder({"sistem_bilgisi"});
  ajan_.uc->Al();
  saat_->Ilerlet(std::chrono::seconds(69));
  relay_.Tik();
  EXPECT_EQ(relay_.Cihazlar().at(0).bekleyenOturum, o4);
  saat_->Ilerlet(std::chrono::seconds(1));
  relay_.Tik();
  EXPECT_EQ(relay_.Cihazlar().at(0).bekleyenOturum, "");
  // A late acceptance of it is closed at once.
  KararVer(o4, true);
  auto gec = ajan_.uc->Tek<protokol::Kapat>();
  ASSERT_NE(gec, nullptr);
  EXPECT_EQ(gec->OturumID, o4);

  // A disconnect ends the device's session and removes it.
  std::string o5 = IstekGonder({"sistem_bilgisi"});
  KararVer(o5, true);
  std::uint64_t once = relay_.Olaylar().SonNo();
  relay_.Koptu(ajan_.id);
  EXPECT_TRUE(relay_.Cihazlar().empty());
  EXPECT_EQ(Olaylar(once), (std::vector<std::string>{"oturum_bitti", "cihaz_ayrildi"}));
  EXPECT_TRUE(relay_.KomutGonder(kYonetici, o5, "sistem_bilgisi", {}).hata().Iceriyor(ErrOturumYok()));
  EXPECT_TRUE(relay_.IstekGonder({kod_, "x", {"sistem_bilgisi"}, 60, kYonetici}).hata().Iceriyor(ErrCihazYok()));
}

TEST_F(OturumTest, GecersizIstekler) {
  const struct {
    const char* ad;
    IstekTalebi talep;
  } durumlar[] = {
      {"sunulmayan komut", {"", "x", {"program_kur"}, 60, kYonetici}},
      {"bilinmeyen komut", {"", "x", {"yok_boyle"}, 60, kYonetici}},
      {"komutsuz", {"", "x", {}, 60, kYonetici}},
      {"boş metin", {"", "", {"sistem_bilgisi"}, 60, kYonetici}},
      {"süre sınır dışı", {"", "x", {"sistem_bilgisi"}, 601, kYonetici}},
  };
  for (auto d : durumlar) {
    SCOPED_TRACE(d.ad);
    d.talep.hedef = kod_;
    EXPECT_FALSE(relay_.IstekGonder(d.talep).Tamam());
  }
  EXPECT_TRUE(ajan_.uc->Al().empty());
  EXPECT_EQ(relay_.Cihazlar().at(0).bekleyenOturum, "");
  EXPECT_TRUE(relay_.IstekGonder({"bilinmeyen", "x", {"sistem_bilgisi"}, 60, kYonetici}).hata().Iceriyor(ErrCihazYok()));
}

// The user sees who asks: the display name (or the name) heads the text; a text that fits only
// without it is refused whole, never cut; a request without an operator is refused.
TEST_F(OturumTest, IstekMetniOperatorleBaslar) {
  const Cagiran adsiz{"can", "", "", false};
  // The protocol's limit counts characters; the prefix takes its share of them.
  auto karakter = [](const std::string& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  const std::size_t pay = 1000 - karakter(IstekMetni(kYonetici, ""));
  const struct {
    const char* ad;
    Cagiran kim;
    std::string metin;
    std::string gorulen;  // empty: refused
  } durumlar[] = {
      {"görünen ad", kYonetici, "Yazıcı", "Operatör: Ayşe K. — Yazıcı"},
      {"görünen adsız", adsiz, "Yazıcı", "Operatör: can — Yazıcı"},
      {"tam sınırda", kYonetici, std::string(pay, 'x'), "Operatör: Ayşe K. — " + std::string(pay, 'x')},
      {"adla sınırı aşan", kYonetici, std::string(pay + 1, 'x'), ""},
      {"operatörsüz", Cagiran{}, "Yazıcı", ""},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    auto id = relay_.IstekGonder({kod_, d.metin, {"sistem_bilgisi"}, 60, d.kim});
    EXPECT_EQ(id.Tamam(), !d.gorulen.empty());
    if (!id) {
      EXPECT_TRUE(ajan_.uc->Al().empty());
      continue;
    }
    auto istek = ajan_.uc->Tek<protokol::Istek>();
    ASSERT_NE(istek, nullptr);
    EXPECT_EQ(istek->Metin, d.gorulen);
    ASSERT_FALSE(relay_.OturumKapat(kYonetici, *id));
    ajan_.uc->Al();
  }
  auto uzun = relay_.IstekGonder({kod_, std::string(pay + 1, 'x'), {"sistem_bilgisi"}, 60, kYonetici});
  ASSERT_FALSE(uzun.Tamam());
  EXPECT_NE(uzun.hata().Metin().find("operatör adıyla"), std::string::npos) << uzun.hata().Metin();
}

}  // namespace
}  // namespace yorvel::relay::test
