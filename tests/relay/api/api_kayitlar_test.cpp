// The API's history, screenshot, audit and operator routes over in-memory stores: who may read what
// (a teknisyen only their own sessions), route parameters refused, pages that hold while new sessions
// arrive, the audit log's filters in JSON and CSV, and operator changes audited with their caller.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <set>

#include "ortak/gecici_dizin.h"
#include "protokol/base64.h"
#include "protokol/kripto.h"
#include "relay/api/api_isleyici.h"
#include "relay/api/api_istegi.h"
#include "relay/cekirdek/sahte_ajan.h"
#include "relay/denetim/disa_aktar.h"
#include "relay/denetim/gunluk.h"
#include "relay/depo/hesap_ortami.h"
#include "relay/depo/sqlite_denetim.h"
#include "relay/depo/sqlite_gecmis.h"
#include "relay/hesap/totp.h"
#include "temel/metin.h"

namespace yorvel::relay::test {
namespace {

using hesap::Rol;
using std::chrono::seconds;

// The device code of most sessions below; a second code keeps one session out of this device's
// lists.
constexpr const char* kKod = "123456";
// Stored as a screenshot's bytes. The screenshot route must return exactly these, and their
// SHA-256 gives its address.
const std::string kPng = "\x89PNG fake image bytes";

// Parses with the body's length. A parse error fails the current test, but the document is still
// returned.
rapidjson::Document json(const ApiCevap& c) {
  rapidjson::Document d;
  d.Parse(c.govde.c_str(), c.govde.size());
  EXPECT_FALSE(d.HasParseError()) << c.govde;
  return d;
}

// Session ids in answer order, or none when the answer has no oturumlar member, as in an error.
std::vector<std::string> oturumlar(const rapidjson::Document& d) {
  std::vector<std::string> v;
  if (!d.HasMember("oturumlar")) return v;
  for (const auto& o : d["oturumlar"].GetArray()) v.emplace_back(o["oturum"].GetString());
  return v;
}

class ApiKayitlarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four operators, one per role plus a second teknisyen. Only the yonetici gets a TOTP secret,
    // which the later role-change cases depend on.
    for (auto [ad, rol] : {std::pair{"ayse", Rol::yonetici}, {"can", Rol::teknisyen}, {"ali", Rol::teknisyen},
                           {"deniz", Rol::denetci}}) {
      std::optional<std::string> totp;
      if (rol == Rol::yonetici) totp = *hesap::TotpSirUret();
      ASSERT_TAMAM(ops_->Ekle({ad, "", rol, "$argon2id$sahte", totp, std::nullopt}, "sistem"));
      auto j = hesap::JetonUret(std::nullopt);
      ASSERT_TAMAM(j);
      ASSERT_TAMAM(ops_->JetonEkle(ad, j->kayit, "sistem"));
      jetonlar_[ad] = "Bearer " + j->metin;
      // The history's database names its operators too (one database in the relay).
      auto s = gecmis_->Veritabani().Hazirla(
          "INSERT INTO operatorler (ad, rol, parola_ozeti, olusturuldu, degisti) VALUES (?1, 'teknisyen', '', 0, 0)");
      ASSERT_TAMAM(s);
      s->Bagla(1, std::string_view(ad));
      ASSERT_TAMAM(s->Yurut());
    }
    // The history store is shared directly; the audit store is handed over through a factory that
    // returns it as a const DenetimDeposu.
    api_.KayitlariBagla({gecmis_, [this] {
                           return Beklenen<std::shared_ptr<const denetim::DenetimDeposu>>(
                               std::static_pointer_cast<const denetim::DenetimDeposu>(denetim_));
                         }});
  }

  // A session of `kod` opened by `op` ("" for none), at second `t`.
  void oturumYaz(const std::string& id, const std::string& op, int t, const std::string& kod = kKod) {
    // The request's time is second t of the wall clock, which orders the lists newest first.
    GecmisIstek i{id, kod, "", "", "metin " + id, {"ekran_goruntusu"}, 60, Saat::DuvarAni(seconds(t))};
    ASSERT_TAMAM(gecmis_->IstekYaz(i));
    // Without an operator the session has no owner; in the route table only the yonetici may open
    // it.
    if (op.empty()) return;
    // The owner is looked up by name among the rows SetUp put into the history's operatorler
    // table.
    auto s = gecmis_->Veritabani().Hazirla(
        "UPDATE oturumlar SET operator_id = (SELECT id FROM operatorler WHERE ad = ?2) WHERE id = ?1");
    ASSERT_TAMAM(s);
    s->Bagla(1, id).Bagla(2, op);
    ASSERT_TAMAM(s->Yurut());
  }

  // A screenshot result in `oturum`; its digest.
  std::string ekranYaz(const std::string& oturum) {
    // The command is written first, then its result, which carries the image base64-encoded as
    // screen 1 of 1.
    protokol::Komut k;
    k.OturumID = oturum;
    k.KomutID = "k1";
    k.Komut = "ekran_goruntusu";
    EXPECT_TAMAM(gecmis_->KomutYaz(k, Saat::DuvarAni(seconds(20))));
    protokol::Sonuc s;
    s.OturumID = oturum;
    s.KomutID = "k1";
    s.Ok = true;
    s.EkranNo = 1;
    s.EkranSayisi = 1;
    s.VeriB64 = protokol::Base64Kodla(BaytGorunum(reinterpret_cast<const std::uint8_t*>(kPng.data()), kPng.size()));
    EXPECT_TAMAM(gecmis_->SonucYaz(s, Saat::DuvarAni(seconds(21))));
    std::array<std::uint8_t, 32> ozet{};
    EXPECT_TRUE(protokol::kripto::Sha256(kPng, ozet));
    // The hex of the raw bytes' digest addresses the screenshot. The table treats 64 lowercase a's
    // as well-formed but unknown (404), and 64 uppercase A's as malformed (400).
    return Onaltilik(ozet);
  }

  ApiCevap iste(const std::string& kim, const std::string& yontem, const std::string& hedef,
                const std::string& govde = {}, const std::string& adres = "127.0.0.1") {
    // kim must name one of the four SetUp operators; at() throws otherwise.
    ApiIstek i = ApiIstegi(yontem, hedef, govde, jetonlar_.at(kim));
    i.adres = adres;
    return api_.Isle(i);
  }

  // Declared before gecmis_, whose initializer takes the screenshot directory from it.
  yorvel::test::GeciciDizin dizin_{"relay-api-kayitlar"};
  HesapOrtami ortam_;
  std::shared_ptr<SqliteOperatorDeposu>& ops_ = ortam_.ops;
  std::shared_ptr<SqliteGecmis> gecmis_ = [this] {
    auto g = SqliteGecmis::Ac(":memory:", dizin_.Yol("ekranlar"));
    EXPECT_TAMAM(g);
    return std::shared_ptr<SqliteGecmis>(std::move(*g));
  }();
  std::shared_ptr<denetim::BellekDeposu> denetim_ = std::make_shared<denetim::BellekDeposu>();
  Relay relay_{RelayAyarlari{}, *YeniDurum(), std::make_shared<BellekDepo>(),
               std::make_shared<Gunlukcu>([](std::string_view) {})};
  // There is no shared token and no login limiter or cookie sessions, so callers are known only by
  // their personal tokens.
  ApiIsleyici api_{relay_, ApiYetki{ops_, "", ortam_.saat, nullptr, nullptr}};
  std::map<std::string, std::string> jetonlar_;
};

TEST_F(ApiKayitlarTest, RolVeSahiplikDenetlenirParametrelerReddedilir) {
  oturumYaz("canin", "can", 10);
  oturumYaz("sahipsiz", "", 11);
  const std::string ekran = ekranYaz("canin");
  const std::string listesi = std::string("/v1/cihazlar/") + kKod + "/oturumlar";
  // Each row gives the status for ayse (yonetici), can and ali (teknisyen) and deniz (denetci);
  // can owns canin.
  const struct {
    // The role is checked before any lookup or parameter. deniz gets 403 on sessions and
    // screenshots even when they do not exist or the parameter is malformed. The device list is
    // open to all, so everyone gets 400 for a non-numeric code or sinir above 100.
    const char* yontem;
    std::string hedef;
    // For the yonetici, a malformed operator name is 400 and an unknown action on a known operator
    // is 404.
    int ayse, can, ali, deniz;
  } rotalar[] = {
      {"GET", listesi, 200, 200, 200, 200},
      {"GET", "/v1/oturumlar/canin", 200, 200, 403, 403},
      {"GET", "/v1/oturumlar/sahipsiz", 200, 403, 403, 403},
      {"GET", "/v1/oturumlar/yok", 404, 404, 404, 403},
      {"GET", "/v1/ekranlar/" + ekran, 200, 200, 403, 403},
      {"GET", "/v1/ekranlar/" + std::string(64, 'a'), 404, 404, 404, 403},
      {"GET", "/v1/denetim", 200, 403, 403, 200},
      {"GET", "/v1/denetim.csv", 200, 403, 403, 200},
      {"GET", "/v1/operatorler", 200, 403, 403, 403},
      {"POST", "/v1/operatorler/kimse/parola", 404, 403, 403, 403},
      // Parameters are read only once the role may use the route.
      {"GET", "/v1/cihazlar/12a456/oturumlar", 400, 400, 400, 400},
      {"GET", listesi + "?sinir=101", 400, 400, 400, 400},
      {"GET", listesi + "?imlec=x", 400, 400, 400, 400},
      {"GET", "/v1/oturumlar/a%2Fb", 400, 400, 400, 403},
      {"GET", "/v1/ekranlar/" + std::string(64, 'A'), 400, 400, 400, 403},
      {"GET", "/v1/denetim?sonra=dun", 400, 403, 403, 400},
      {"POST", "/v1/operatorler/Kotu!Ad/sil", 400, 403, 403, 403},
      {"POST", "/v1/operatorler/can/bilinmez", 404, 403, 403, 403},
  };
  for (const auto& r : rotalar) {
    for (const auto& [kim, beklenen] : {std::pair{"ayse", r.ayse}, {"can", r.can}, {"ali", r.ali}, {"deniz", r.deniz}}) {
      ApiCevap c = iste(kim, r.yontem, r.hedef);
      EXPECT_EQ(c.durum, beklenen) << r.yontem << " " << r.hedef << " as " << kim << ": " << c.govde;
      // Every refusal, whatever its status, carries a hata member in a JSON body.
      if (c.durum >= 400) {
        EXPECT_TRUE(json(c).HasMember("hata")) << c.govde;
      }
    }
  }
  // A teknisyen's list holds their own sessions only; the screenshot is the image itself.
  EXPECT_EQ(oturumlar(json(iste("ayse", "GET", listesi))), (std::vector<std::string>{"sahipsiz", "canin"}));
  // can sees canin only. The list omits sahipsiz (second 11), which ayse's list puts ahead of
  // canin (second 10).
  EXPECT_EQ(oturumlar(json(iste("can", "GET", listesi))), std::vector<std::string>{"canin"});
  EXPECT_TRUE(oturumlar(json(iste("ali", "GET", listesi))).empty());
  // The image comes back as the raw bytes with an image/png type, not wrapped in JSON.
  ApiCevap png = iste("can", "GET", "/v1/ekranlar/" + ekran);
  EXPECT_EQ(png.govde, kPng);
  EXPECT_EQ(png.tur, "image/png");
  // The session names its screenshot by digest, never by its bytes.
  ApiCevap ayrinti = iste("can", "GET", "/v1/oturumlar/canin");
  rapidjson::Document d = json(ayrinti);
  ASSERT_EQ(d["sonuclar"].Size(), 1u) << ayrinti.govde;
  EXPECT_EQ(std::string(d["sonuclar"][0]["kayit"]["ekran"].GetString()), ekran);
  EXPECT_EQ(std::string(d["sonuclar"][0]["komut"].GetString()), "ekran_goruntusu");
  EXPECT_EQ(ayrinti.govde.find("veri_b64"), std::string::npos);
  // No decision was ever written for canin, so karar is null.
  EXPECT_TRUE(d["karar"].IsNull());
  // operator names the owner that oturumYaz set by name.
  EXPECT_EQ(std::string(d["operator"].GetString()), "can");
}

TEST_F(ApiKayitlarTest, SayfalarYeniOturumGelirkenKaymaz) {
  // s1 to s5 sit at seconds 1 to 5 on kKod. baska sits on another device and never appears in
  // these pages.
  for (int i = 1; i <= 5; ++i) oturumYaz("s" + std::to_string(i), "", i);
  oturumYaz("baska", "", 6, "654321");
  std::vector<std::string> okunan;
  std::string imlec;
  // At most five pages are read. With sinir=2 the five sessions take three pages: s5 s4, s3 s2,
  // then s1 with sonraki null.
  for (int sayfa = 0; sayfa < 5; ++sayfa) {
    std::string hedef = std::string("/v1/cihazlar/") + kKod + "/oturumlar?sinir=2";
    // The cursor is the previous page's sonraki, passed back unchanged.
    if (!imlec.empty()) hedef += "&imlec=" + imlec;
    rapidjson::Document d = json(iste("deniz", "GET", hedef));
    for (const std::string& o : oturumlar(d)) okunan.push_back(o);
    // A newer session arriving between pages goes to the head of the list, not into the next page.
    if (sayfa == 0) oturumYaz("s6", "", 7);
    if (d["sonraki"].IsNull()) break;
    imlec = d["sonraki"].GetString();
  }
  // s6 (second 7) is newer than every paged session, yet it is absent: pages continue from the
  // cursor and do not shift to take it in.
  EXPECT_EQ(okunan, (std::vector<std::string>{"s5", "s4", "s3", "s2", "s1"}));
}

TEST_F(ApiKayitlarTest, DenetimSuzgecleriJsonVeCsvde) {
  auto saat = std::make_shared<yorvel::test::SahteSaat>();
  // The fake clock starts at a day's first instant and moves one hour per record, so records 1 to
  // 4 lie one hour apart.
  saat->DuvarAyarla(Saat::DuvarAni(std::chrono::sys_days(std::chrono::year(2026) / 12 / 17)));
  denetim::DenetimGunlugu gunluk(*denetim_, saat);
  // 1: ayse on 111111 at 00:00, 2: can on 222222 at 01:00, 3: ayse on 222222 at 02:00, 4: sistem, none.
  for (auto [op, cihaz] : {std::pair{"ayse", "111111"}, {"can", "222222"}, {"ayse", "222222"}, {"sistem", ""}}) {
    // The detail value begins with =, so the CSV check below can see how the writer renders such a
    // cell.
    ASSERT_TAMAM(gunluk.Yaz({op, "10.0.0.1", "istek-gonderildi", "=1+1", cihaz, {}}));
    saat->Ilerlet(std::chrono::hours(1));
  }
  const struct {
    const char* sorgu;
    std::set<std::string> siralar;
  } durumlar[] = {
      {"", {"1", "2", "3", "4"}},
      {"cihaz=222222", {"2", "3"}},
      {"operator=ayse", {"1", "3"}},
      {"cihaz=222222&operator=ayse", {"3"}},
      {"sonra=2026-12-17T01%3A00%3A00Z&once=2026-12-17T03:00:00Z", {"2", "3"}},
      {"once=2026-12-17", {}},
  };
  // Filters combine with AND. sonra keeps a record at exactly its instant (record 2) while once
  // drops one at its instant (record 4), and percent-encoded colons are accepted. A bare day as
  // once keeps nothing, since record 1 sits at that day's first instant.
  for (const auto& d : durumlar) {
    std::set<std::string> jsonda, csvde;
    rapidjson::Document j = json(iste("deniz", "GET", std::string("/v1/denetim?") + d.sorgu));
    for (const auto& k : j["kayitlar"].GetArray()) jsonda.insert(std::to_string(k["sira"].GetUint64()));
    ApiCevap csv = iste("deniz", "GET", std::string("/v1/denetim.csv?") + d.sorgu);
    // Only the prefix is compared, so a parameter after the type still passes.
    EXPECT_EQ(csv.tur.rfind("text/csv", 0), 0u);
    // The header runs to the first CRLF, so bas is then the start of the first data line.
    std::size_t bas = csv.govde.find("\r\n") + 2;
    EXPECT_EQ(csv.govde.substr(0, bas), denetim::CsvBasligi());
    // Each line ends in CRLF, and its first field, up to the first comma, is the record number. A
    // final line without CRLF would not be read.
    for (std::size_t son; (son = csv.govde.find("\r\n", bas)) != std::string::npos; bas = son + 2) {
      const std::string satir = csv.govde.substr(bas, son - bas);
      csvde.insert(satir.substr(0, satir.find(',')));
      EXPECT_NE(satir.find("'=1+1"), std::string::npos) << satir;  // the CSV writer's own cells
    }
    EXPECT_EQ(jsonda, d.siralar) << d.sorgu;
    EXPECT_EQ(csvde, d.siralar) << d.sorgu;
  }
  // Pages by record number: two, then the rest.
  rapidjson::Document ilk = json(iste("ayse", "GET", "/v1/denetim?sinir=3"));
  // Four records with sinir=3 fill three on the first page, then record 4 alone with sonraki null.
  ASSERT_EQ(ilk["kayitlar"].Size(), 3u);
  ASSERT_TRUE(ilk["sonraki"].IsString());
  rapidjson::Document ikinci =
      json(iste("ayse", "GET", std::string("/v1/denetim?sinir=3&imlec=") + ilk["sonraki"].GetString()));
  ASSERT_EQ(ikinci["kayitlar"].Size(), 1u);
  EXPECT_EQ(ikinci["kayitlar"][0]["sira"].GetUint64(), 4u);
  EXPECT_TRUE(ikinci["sonraki"].IsNull());
}

TEST_F(ApiKayitlarTest, OperatorDegisikligiCagiraniVeAdresiniDenetimeYazar) {
  const std::string adres = "192.0.2.7";
  // Created with TOTP, so the answer holds a 20-character generated password and an otpauth URI.
  ApiCevap eklendi = iste("ayse", "POST", "/v1/operatorler",
                          R"({"ad":"zeynep","gorunen_ad":"Zeynep","rol":"teknisyen","totp":true})", adres);
  ASSERT_EQ(eklendi.durum, 200) << eklendi.govde;
  rapidjson::Document e = json(eklendi);
  const std::string parola = e["parola"].GetString();
  EXPECT_EQ(parola.size(), 20u);
  EXPECT_EQ(std::string(e["otpauth"].GetString()).rfind("otpauth://totp/", 0), 0u);
  // Order matters. zeynep exists from above and gets yonetici only because she has TOTP. ali is
  // removed once, so the second removal is 404.
  const struct {
    std::string hedef, govde;
    int durum;
  } degisiklikler[] = {
      {"/v1/operatorler", R"({"ad":"zeynep","rol":"teknisyen"})", 409},  // the name is taken
      {"/v1/operatorler", R"({"ad":"x","rol":"patron"})", 400},
      {"/v1/operatorler/can/rol", R"({"rol":"yonetici"})", 409},  // a yonetici without TOTP
      {"/v1/operatorler/ayse/totp", R"({"acik":false})", 409},
      {"/v1/operatorler/zeynep/rol", R"({"rol":"yonetici"})", 200},
      {"/v1/operatorler/zeynep/parola", "", 200},
      {"/v1/operatorler/zeynep/jetonlar-sil", "", 200},
      {"/v1/operatorler/ali/totp", R"({"acik":true})", 200},
      {"/v1/operatorler/ali/sil", "", 200},
      {"/v1/operatorler/ali/sil", "", 404},
  };
  // Every change goes out as ayse from the same address, which the audit check below expects on
  // each non-system record.
  for (const auto& d : degisiklikler) {
    ApiCevap c = iste("ayse", "POST", d.hedef, d.govde, adres);
    EXPECT_EQ(c.durum, d.durum) << d.hedef << " " << d.govde << ": " << c.govde;
  }
  auto liste = json(iste("ayse", "GET", "/v1/operatorler"));
  std::set<std::string> adlar;
  for (const auto& o : liste["operatorler"].GetArray()) adlar.insert(o["ad"].GetString());
  // ali is gone, and the refused creations added no one.
  EXPECT_EQ(adlar, (std::set<std::string>{"ayse", "can", "deniz", "zeynep"}));
  // Every change through the API names ayse and her address; no one-time password is in the log.
  SqliteDenetimDeposu kayitlar(ortam_.depo->Veritabani());
  int apiden = 0;
  ASSERT_TAMAM(kayitlar.Oku([&](const denetim::DenetimKaydi& k) -> Hata {
    // Records by sistem come from SetUp's Ekle and JetonEkle calls and from the fixture, so they
    // are skipped.
    if (k.operatorAdi == "sistem") return {};
    EXPECT_EQ(k.operatorAdi, "ayse");
    EXPECT_EQ(k.adres, adres);
    // The one-time password from the creation must appear in no detail value.
    for (const auto& [_, deger] : k.ayrintilar) EXPECT_EQ(deger.find(parola), std::string::npos);
    ++apiden;
    return {};
  }));
  // Makes sure the checks above ran on at least one record.
  EXPECT_GT(apiden, 0);
}

}  // namespace
}  // namespace yorvel::relay::test
