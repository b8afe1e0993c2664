// The operator API without sockets: the token, the routes, and malformed bodies answered with a
// status and an error text (never a crash).
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "relay/api/api_isleyici.h"
#include "relay/api/api_istegi.h"
#include "relay/cekirdek/sahte_ajan.h"

namespace yorvel::relay::test {
namespace {

// It is 64 characters, the same length as the wrong token tried below, so no refusal can rest on
// length alone.
const std::string kJeton(64, 'a');

class ApiIsleyiciTest : public ::testing::Test {
 protected:
  Relay relay_{RelayAyarlari{}, *YeniDurum(), std::make_shared<BellekDepo>(),
               std::make_shared<Gunlukcu>([](std::string_view) {})};
  ApiIsleyici api_{relay_, kJeton};
  SahteAjan ajan_;
  // Members build in declaration order, so relay_ exists when the fake agent registers here.
  // Registering yields its device code and the stream's first event, cihaz_baglandi.
  std::string kod_ = ajan_.Kod(relay_);

  // Sends the shared token by default. The JSON check runs for every status, so error answers must
  // be objects too.
  ApiCevap Isle(const std::string& yontem, const std::string& hedef, const std::string& govde = "",
                const std::string& yetki = "Bearer " + kJeton) {
    ApiCevap c = api_.Isle(ApiIstegi(yontem, hedef, govde, yetki));
    rapidjson::Document d;
    d.Parse(c.govde.c_str());
    EXPECT_TRUE(d.IsObject()) << c.govde;  // every answer is a JSON object
    return c;
  }
};

TEST_F(ApiIsleyiciTest, JetonOlmadanHicbirSeyYapilmaz) {
  // Each of these is refused: empty, scheme only, a wrong token, the token with no scheme, a
  // lowercase scheme, and one character too many.
  for (const std::string& yetki : std::vector<std::string>{"", "Bearer ", "Bearer " + std::string(64, 'b'), kJeton,
                                   "bearer " + kJeton, "Bearer " + kJeton + "a"}) {
    EXPECT_EQ(Isle("GET", "/v1/cihazlar", "", yetki).durum, 401) << yetki;
  }
  EXPECT_EQ(Isle("POST", "/v1/istek", R"({"hedef":")" + kod_ + R"(","metin":"x","komutlar":["sistem_bilgisi"]})", "").durum,
            401);
  // The refused request never reached the device.
  EXPECT_TRUE(ajan_.uc->Al().empty());
}

TEST_F(ApiIsleyiciTest, RotalarVeBozukGovdeler) {
  // Fields of the wrong type still get 404 rather than 400, and a timeout given as a string or as
  // 1e3 is refused. The valid request with sure 30 opens a session, so the same request after it
  // gets 409.
  const struct {
    const char* yontem;
    std::string hedef, govde;
    int durum;
  } durumlar[] = {
      {"GET", "/v1/cihazlar", "", 200},
      {"DELETE", "/v1/cihazlar", "", 404},
      {"GET", "/v1/yok", "", 404},
      {"POST", "/v1/istek", "", 400},
      {"POST", "/v1/istek", "[]", 400},
      {"POST", "/v1/istek", "{\"hedef\":", 400},
      {"POST", "/v1/istek", R"({"hedef":1,"metin":2,"komutlar":"x"})", 404},
      {"POST", "/v1/istek", R"({"hedef":")" + kod_ + R"(","metin":"x","komutlar":[1]})", 400},
      {"POST", "/v1/istek", R"({"hedef":")" + kod_ + R"(","metin":"x","komutlar":["sistem_bilgisi"],"sure":"60"})", 400},
      {"POST", "/v1/istek", R"({"hedef":")" + kod_ + R"(","metin":"x","komutlar":["sistem_bilgisi"],"sure":1e3})", 400},
      {"POST", "/v1/istek", R"({"hedef":")" + kod_ + R"(","metin":"x","komutlar":["sistem_bilgisi"],"sure":30})", 200},
      {"POST", "/v1/istek", R"({"hedef":")" + kod_ + R"(","metin":"x","komutlar":["sistem_bilgisi"]})", 409},
      {"POST", "/v1/komut", R"({"oturum":"yok","komut":"sistem_bilgisi"})", 404},
      {"POST", "/v1/komut", R"({"oturum":null,"parametreler":[]})", 400},
      {"POST", "/v1/kapat", R"({"oturum":{}})", 404},
      {"GET", "/v1/olaylar?sonra=x&bekle=-1", "", 200},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(std::string(d.yontem) + " " + d.hedef + " " + d.govde);
    EXPECT_EQ(Isle(d.yontem, d.hedef, d.govde).durum, d.durum);
  }
  // Exactly one request reached the device.
  auto hepsi = ajan_.uc->Al();
  // Only the sure 30 row got through; every other istek row stopped before the device.
  ASSERT_EQ(hepsi.size(), 1u);
  EXPECT_EQ(hepsi[0]->MesajTipi(), "istek");
}

TEST_F(ApiIsleyiciTest, OlaylarSonraSayisindanItibaren) {
  std::uint64_t son = relay_.Olaylar().SonNo();
  ASSERT_GT(son, 0u);
  // Asking past the last number gives an empty list, echoes that number as son and counts no
  // losses.
  EXPECT_EQ(Isle("GET", "/v1/olaylar?sonra=" + std::to_string(son)).govde,
            "{\"olaylar\":[],\"son\":" + std::to_string(son) + ",\"kayip\":0}");
  auto c = Isle("GET", "/v1/olaylar?sonra=0&bekle=0");
  rapidjson::Document d;
  d.Parse(c.govde.c_str());
  ASSERT_TRUE(d["olaylar"].IsArray());
  // sonra=0 returns every event, and their count equals the last number, so numbering starts at 1
  // with none missing.
  EXPECT_EQ(d["olaylar"].Size(), son);
  EXPECT_EQ(std::string(d["olaylar"][0]["tur"].GetString()), "cihaz_baglandi");
}

}  // namespace
}  // namespace yorvel::relay::test
