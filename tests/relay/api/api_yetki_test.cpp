// Who may call which route: personal tokens resolved through the operators' store to a role, every
// route checked against it, expired and revoked tokens refused, a token's first use recorded once,
// and the shared development token accepted only where it is given.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "relay/api/api_isleyici.h"
#include "relay/api/api_istegi.h"
#include "relay/cekirdek/sahte_ajan.h"
#include "relay/depo/hesap_ortami.h"
#include "relay/hesap/giris.h"
#include "relay/hesap/parola.h"

namespace yorvel::relay::test {
namespace {

using hesap::Rol;
using yorvel::test::SahteSaat;

const std::string kOrtak(64, 'a');

class ApiYetkiTest : public ::testing::Test {
 protected:

  // An operator with one token; `gun` days of validity, none for no expiry.
  std::string operatorVeJeton(const std::string& ad, Rol rol, std::optional<int> gun = std::nullopt) {
    EXPECT_TAMAM(ops_->Ekle({ad, "", rol, "$argon2id$sahte", std::nullopt, std::nullopt}, "sistem"));
    std::optional<Saat::DuvarAni> bitis;
    if (gun) bitis = saat_->DuvarSimdi() + std::chrono::days(*gun);
    auto j = hesap::JetonUret(bitis);
    EXPECT_TAMAM(j);
    EXPECT_TAMAM(ops_->JetonEkle(ad, j->kayit, "sistem"));
    return j->metin;
  }

  std::int64_t sayi(const char* sql) {
    auto s = db_->Veritabani().TekMetin(sql);
    EXPECT_TAMAM(s);
    return s && !s->empty() ? std::stoll(*s) : -1;
  }

  HesapOrtami ortam_;
  std::unique_ptr<SqliteDepo>& db_ = ortam_.depo;
  std::shared_ptr<SahteSaat>& saat_ = ortam_.saat;
  std::shared_ptr<SqliteOperatorDeposu>& ops_ = ortam_.ops;
  Relay relay_{RelayAyarlari{}, *YeniDurum(), std::make_shared<BellekDepo>(),
               std::make_shared<Gunlukcu>([](std::string_view) {})};
  std::shared_ptr<BellekDenetim> denetim_ = [this] {
    auto d = std::make_shared<BellekDenetim>();
    relay_.DenetimBagla(d);
    return d;
  }();
  SahteAjan ajan_;
  std::string kod_ = ajan_.Kod(relay_);
};

TEST_F(ApiYetkiTest, HerRotaRoleGoreDenetlenir) {
  const std::string yonetici = operatorVeJeton("ayse", Rol::yonetici);
  const std::string teknisyen = operatorVeJeton("can", Rol::teknisyen);
  const std::string denetci = operatorVeJeton("deniz", Rol::denetci);
  ApiIsleyici api(relay_, ApiYetki{ops_, "", saat_, nullptr, nullptr});
  const std::string istek = R"({"hedef":")" + kod_ + R"(","metin":"x","komutlar":["sistem_bilgisi"]})";
  // Allowed means the route ran (its own answer, whatever it is); refused means 403 before it ran.
  const struct {
    const char* yontem;
    const char* hedef;
    std::string govde;
    bool yonetici, teknisyen, denetci;
  } rotalar[] = {
      {"GET", "/v1/cihazlar", "", true, true, false},
      {"GET", "/v1/durum", "", true, true, false},
      {"GET", "/v1/olaylar?sonra=0&bekle=0", "", true, true, false},
      {"GET", "/v1/akis", "", true, true, false},
      {"GET", "/v1/katalog", "", true, true, false},
      {"POST", "/v1/istek", istek, true, true, false},
      {"POST", "/v1/komut", "{}", true, true, false},
      {"POST", "/v1/kapat", "{}", true, true, false},
      {"GET", "/metrikler", "", true, false, true},
  };
  for (const auto& r : rotalar) {
    for (const auto& [jeton, izinli] : {std::pair{yonetici, r.yonetici}, std::pair{teknisyen, r.teknisyen},
                                        std::pair{denetci, r.denetci}}) {
      ApiCevap c = api.Isle(ApiIstegi(r.yontem, r.hedef, r.govde, "Bearer " + jeton));
      EXPECT_NE(c.durum, 401) << r.hedef;
      EXPECT_TRUE(c.tanindi) << r.hedef;  // a refused role is still a known caller
      EXPECT_EQ(c.durum == 403, !izinli) << r.yontem << " " << r.hedef << " " << jeton << ": " << c.govde;
    }
  }
  // Only the yonetici's request reached the device; the denetci's was stopped before the core.
  EXPECT_EQ(ajan_.uc->Al().size(), 1u);
  // The shared token is unknown to an API not given it.
  EXPECT_EQ(api.Isle(ApiIstegi("GET", "/v1/cihazlar", "", "Bearer " + kOrtak)).durum, 401);
}

TEST_F(ApiYetkiTest, SuresiDolanSilinenVeBilinmeyenJetonReddedilir) {
  const std::string kisa = operatorVeJeton("ayse", Rol::yonetici, 1);
  const std::string silinecek = operatorVeJeton("can", Rol::teknisyen);
  ApiIsleyici api(relay_, ApiYetki{ops_, kOrtak, saat_, nullptr, nullptr});
  auto durum = [&](const std::string& yetki) { return api.Isle(ApiIstegi("GET", "/v1/cihazlar", "", yetki)).durum; };

  EXPECT_EQ(durum("Bearer " + kisa), 200);
  EXPECT_EQ(durum("Bearer " + silinecek), 200);
  ASSERT_TAMAM(ops_->JetonlariSil("can", "sistem"));
  EXPECT_EQ(durum("Bearer " + silinecek), 401);
  saat_->DuvarAyarla(saat_->DuvarSimdi() + std::chrono::days(1));
  EXPECT_EQ(durum("Bearer " + kisa), 401);

  auto baska = hesap::JetonUret();
  ASSERT_TAMAM(baska);
  for (const std::string& yetki : std::vector<std::string>{"Bearer " + baska->metin, "Bearer " + kisa.substr(0, kisa.size() - 1),
                                   "bearer " + kOrtak, kOrtak, "Bearer ", ""}) {
    EXPECT_EQ(durum(yetki), 401) << yetki;
  }
  // The development token, where given, acts as a yonetici.
  EXPECT_EQ(durum("Bearer " + kOrtak), 200);
  auto kim = api.Tani("Bearer " + kOrtak);
  ASSERT_TRUE(kim);
  EXPECT_EQ(kim->operatorAdi, kGelistirmeOperatoru);
  EXPECT_EQ(kim->rol, Rol::yonetici);
}

TEST_F(ApiYetkiTest, IlkKullanimBirKezKaydedilir) {
  const std::string jeton = operatorVeJeton("can", Rol::teknisyen);
  ApiIsleyici api(relay_, ApiYetki{ops_, "", saat_, nullptr, nullptr});
  EXPECT_EQ(sayi("SELECT count(*) FROM jetonlar WHERE ilk_kullanim IS NOT NULL"), 0);
  for (int i = 0; i < 3; ++i) {
    auto kim = api.Tani("Bearer " + jeton, "192.0.2.7");
    ASSERT_TRUE(kim);
    EXPECT_EQ(kim->operatorAdi, "can");
    EXPECT_EQ(kim->rol, Rol::teknisyen);
  }
  EXPECT_EQ(sayi("SELECT count(*) FROM jetonlar WHERE ilk_kullanim = 1800000000"), 1);
  EXPECT_EQ(sayi("SELECT count(*) FROM denetim_kayitlari WHERE eylem = 'jeton-ilk-kullanildi' AND operator = 'can' "
                 "AND adres = '192.0.2.7'"),
            1);
}

TEST_F(ApiYetkiTest, CerezOturumuGirisCsrfVeCikis) {
  auto ozet = hesap::ParolaOzetle("dogru parola", hesap::ParolaMaliyeti{1024, 1, 1});
  ASSERT_TAMAM(ozet);
  ASSERT_TAMAM(ops_->Ekle({"can", "Can T.", Rol::teknisyen, *ozet, std::nullopt, std::nullopt}, "sistem"));
  ApiIsleyici api(relay_, ApiYetki{ops_, "", saat_, std::make_shared<hesap::GirisSiniri>(saat_),
                                   std::make_shared<hesap::CerezOturumlari>(saat_)});
  auto gir = [&](const std::string& parola, bool tls) {
    ApiIstek i = ApiIstegi("POST", "/v1/giris", R"({"ad":"can","parola":")" + parola + R"("})");
    i.tls = tls;
    return api.Isle(i);
  };
  auto cerezli = [&](const char* yontem, const char* hedef, const std::string& govde, const std::string& cerez,
                     const std::string& csrf) {
    ApiIstek i = ApiIstegi(yontem, hedef, govde);
    i.cerez = "dil=tr; " + std::string(kOturumCerezi) + "=" + cerez;
    i.csrf = csrf;
    return api.Isle(i);
  };
  // The cookie and the CSRF token of a successful login.
  auto oturum = [&](const ApiCevap& c) {
    EXPECT_EQ(c.durum, 200) << c.govde;
    rapidjson::Document d;
    d.Parse(c.govde.c_str());
    EXPECT_TRUE(d.IsObject() && d.HasMember("csrf")) << c.govde;
    EXPECT_EQ(c.basliklar.size(), 1u);
    const std::string& baslik = c.basliklar.empty() ? std::string() : c.basliklar[0].second;
    const std::string onek = std::string(kOturumCerezi) + "=";
    const std::string cerez = baslik.substr(onek.size(), baslik.find(';') - onek.size());
    EXPECT_EQ(cerez.size(), 64u) << baslik;
    return std::pair{cerez, d.IsObject() && d.HasMember("csrf") ? std::string(d["csrf"].GetString()) : ""};
  };

  ApiCevap yanlis = gir("yanlis", false);
  EXPECT_EQ(yanlis.durum, 401);
  EXPECT_NE(yanlis.govde.find(hesap::ErrGirisBasarisiz().Metin()), std::string::npos) << yanlis.govde;
  EXPECT_TRUE(yanlis.basliklar.empty());
  // A failed login does not make its connection a known caller's (the server keeps its short limits).
  EXPECT_FALSE(yanlis.tanindi);
  EXPECT_FALSE(api.Isle(ApiIstegi("POST", "/v1/giris", "[]")).tanindi);

  ApiCevap tls = gir("dogru parola", true);
  ASSERT_EQ(tls.basliklar.size(), 1u);
  EXPECT_EQ(tls.basliklar[0].first, "Set-Cookie");
  for (const char* parca : {"; Path=/", "; HttpOnly", "; SameSite=Strict", "; Max-Age=28800", "; Secure"}) {
    EXPECT_NE(tls.basliklar[0].second.find(parca), std::string::npos) << parca;
  }
  EXPECT_TRUE(tls.tanindi);
  ApiCevap duz = gir("dogru parola", false);
  EXPECT_EQ(duz.basliklar[0].second.find("Secure"), std::string::npos);  // a loopback API without TLS
  const auto [cerez, csrf] = oturum(duz);
  const auto [cerez2, csrf2] = oturum(tls);

  EXPECT_EQ(cerezli("GET", "/v1/cihazlar", "", cerez, "").durum, 200);
  // A state-changing call with the cookie needs the session's own CSRF token.
  const std::string istek = R"({"hedef":")" + kod_ + R"(","metin":"x","komutlar":["sistem_bilgisi"]})";
  EXPECT_EQ(cerezli("POST", "/v1/istek", istek, cerez, "").durum, 401);
  EXPECT_EQ(cerezli("POST", "/v1/istek", istek, cerez, csrf2).durum, 401);
  EXPECT_TRUE(ajan_.uc->Al().empty());
  EXPECT_EQ(cerezli("POST", "/v1/istek", istek, cerez, csrf).durum, 200);

  ApiCevap cikis = cerezli("POST", "/v1/cikis", "", cerez, csrf);
  EXPECT_EQ(cikis.durum, 200);
  ASSERT_EQ(cikis.basliklar.size(), 1u);
  EXPECT_NE(cikis.basliklar[0].second.find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(cerezli("GET", "/v1/cihazlar", "", cerez, "").durum, 401);
  // A password changed in the store (as the host's command line does, from another process) ends
  // the operator's other sessions; so does the operator's removal.
  EXPECT_EQ(cerezli("GET", "/v1/cihazlar", "", cerez2, "").durum, 200);
  auto yeni = hesap::ParolaOzetle("yeni parola", hesap::ParolaMaliyeti{1024, 1, 1});
  ASSERT_TAMAM(yeni);
  ASSERT_TAMAM(ops_->ParolaDegistir("can", *yeni, "sistem"));
  EXPECT_EQ(cerezli("GET", "/v1/cihazlar", "", cerez2, "").durum, 401);
  const auto [cerez3, csrf3] = oturum(gir("yeni parola", false));
  EXPECT_EQ(cerezli("GET", "/v1/cihazlar", "", cerez3, "").durum, 200);
  ASSERT_TAMAM(ops_->Sil("can", "sistem"));
  EXPECT_EQ(cerezli("GET", "/v1/cihazlar", "", cerez3, "").durum, 401);

  // Logins and the logout in the audit log, with the caller's address and never a password.
  relay_.YazilanlariBekle();
  std::vector<std::string> kayitlar;
  for (const DenetimNotu& n : denetim_->notlar) {
    if (n.eylem.rfind("giris", 0) == 0 || n.eylem == "cikis") kayitlar.push_back(n.operatorAdi + " " + n.eylem + " " + n.konu + " " + n.adres);
    for (const auto& [ad, deger] : n.ayrintilar) EXPECT_EQ(deger.find("parola"), std::string::npos) << ad;
  }
  EXPECT_EQ(kayitlar, (std::vector<std::string>{"sistem giris-basarisiz can 127.0.0.1", "can giris-basarili can 127.0.0.1",
                                                "can giris-basarili can 127.0.0.1", "can cikis can 127.0.0.1",
                                                "can giris-basarili can 127.0.0.1"}));
}

// A teknisyen commands, ends and follows only their own sessions; the yonetici all of them; the
// device's user sees who asks.
TEST_F(ApiYetkiTest, TeknisyenYalnizKendiOturumlarini) {
  const std::string yonetici = operatorVeJeton("ayse", Rol::yonetici);
  const std::string can = operatorVeJeton("can", Rol::teknisyen);
  const std::string ali = operatorVeJeton("ali", Rol::teknisyen);
  const std::string denetci = operatorVeJeton("deniz", Rol::denetci);
  ApiIsleyici api(relay_, ApiYetki{ops_, "", saat_, nullptr, nullptr});
  auto cagir = [&](const std::string& jeton, const char* yontem, const char* hedef, const std::string& govde = "") {
    return api.Isle(ApiIstegi(yontem, hedef, govde, "Bearer " + jeton));
  };
  ApiCevap c = cagir(can, "POST", "/v1/istek", R"({"hedef":")" + kod_ + R"(","metin":"Yazıcı","komutlar":["sistem_bilgisi"]})");
  ASSERT_EQ(c.durum, 200) << c.govde;
  rapidjson::Document d;
  d.Parse(c.govde.c_str());
  const std::string oturum = d["oturum"].GetString();
  auto istek = ajan_.uc->Tek<protokol::Istek>();
  ASSERT_NE(istek, nullptr);
  EXPECT_EQ(istek->Metin, "Operatör: can — Yazıcı");  // no display name: the name
  protokol::Karar karar;
  karar.OturumID = oturum;
  karar.Onay = true;
  relay_.Geldi(ajan_.id, Paket(karar));

  const std::string komut = R"({"oturum":")" + oturum + R"(","komut":"sistem_bilgisi"})";
  const std::string kapat = R"({"oturum":")" + oturum + R"("})";
  EXPECT_EQ(cagir(ali, "POST", "/v1/komut", komut).durum, 403);
  EXPECT_EQ(cagir(ali, "POST", "/v1/kapat", kapat).durum, 403);
  EXPECT_EQ(cagir(can, "POST", "/v1/komut", komut).durum, 200);
  EXPECT_EQ(cagir(yonetici, "POST", "/v1/komut", komut).durum, 200);
  EXPECT_EQ(ajan_.uc->Al().size(), 2u);  // only the two allowed commands went out

  // Each reader's view of the same stream, by event type.
  auto turler = [&](const std::string& jeton) {
    ApiCevap o = cagir(jeton, "GET", "/v1/olaylar?sonra=0&bekle=0");
    EXPECT_EQ(o.durum, 200) << o.govde;
    rapidjson::Document od;
    od.Parse(o.govde.c_str());
    std::string s;
    if (od.IsObject() && od.HasMember("olaylar")) {
      for (const auto& ol : od["olaylar"].GetArray()) s += std::string(s.empty() ? "" : " ") + ol["tur"].GetString();
      EXPECT_EQ(od["son"].GetUint64(), relay_.Olaylar().SonNo());  // filtered ones count as read
    }
    return s;
  };
  EXPECT_EQ(turler(yonetici), "cihaz_baglandi istek karar komut komut");
  EXPECT_EQ(turler(can), "cihaz_baglandi istek karar komut komut");
  EXPECT_EQ(turler(ali), "cihaz_baglandi");
  EXPECT_EQ(cagir(denetci, "GET", "/v1/olaylar?sonra=0&bekle=0").durum, 403);

  EXPECT_EQ(cagir(can, "POST", "/v1/kapat", kapat).durum, 200);
}

}  // namespace
}  // namespace yorvel::relay::test
