// The event stream over a real socket: events as server-sent events, the stream ended when its
// cookie session is logged out or expires, at most eight streams at once, and all of them ended by
// the server's shutdown.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <rapidjson/document.h>

#include "relay/api/api_istegi.h"
#include "relay/api/api_sunucu.h"
#include "relay/cekirdek/sahte_ajan.h"
#include "relay/depo/hesap_ortami.h"
#include "relay/hesap/parola.h"
#include "relay/hesap/rastgele.h"
#include "relay/hesap/totp.h"

namespace yorvel::relay::test {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

const std::string kOrtak(64, 'a');
constexpr const char* kSir = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";

// A client of the stream: what it has read so far, read further until a text appears or the
// server closes (each read gives up after 20 s, so a fault fails the test instead of hanging it).
class AkisIstemcisi {
 public:
  AkisIstemcisi(std::uint16_t port, const std::string& basliklar) : soket_(io_) {
    soket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    timeval zaman{20, 0};
    ::setsockopt(soket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &zaman, sizeof zaman);
    asio::write(soket_, asio::buffer("GET /v1/akis?sonra=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n" + basliklar + "\r\n"));
  }
  // True when `metin` arrived; false when the stream ended (or stalled) first.
  bool Bekle(const std::string& metin) {
    while (okunan_.find(metin) == std::string::npos) {
      char tampon[4096];
      boost::system::error_code ec;
      const std::size_t n = soket_.read_some(asio::buffer(tampon), ec);
      if (ec) return false;
      okunan_.append(tampon, n);
    }
    return true;
  }
  const std::string& Okunan() const { return okunan_; }

 private:
  asio::io_context io_;
  tcp::socket soket_;
  std::string okunan_;
};

class AkisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ozet = hesap::ParolaOzetle("dogru parola", hesap::ParolaMaliyeti{1024, 1, 1});
    ASSERT_TAMAM(ozet);
    ASSERT_TAMAM(ortam_.ops->Ekle({"ayse", "", hesap::Rol::yonetici, *ozet, kSir, std::nullopt}, "sistem"));
    ASSERT_TAMAM(sunucu_.Dinle(tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)));
    sunucu_.Baslat();
  }
  // The Cookie header and the CSRF token of a new login.
  std::pair<std::string, std::string> gir() {
    ortam_.saat->Ilerlet(std::chrono::seconds(30));  // a TOTP code is taken once
    const std::string totp = hesap::TotpKodu(*hesap::Base32Coz(kSir), hesap::TotpAdimi(ortam_.saat->DuvarSimdi()));
    ApiCevap c = api_.Isle(
        ApiIstegi("POST", "/v1/giris", R"({"ad":"ayse","parola":"dogru parola","totp":")" + totp + R"("})"));
    EXPECT_EQ(c.durum, 200) << c.govde;
    rapidjson::Document d;
    d.Parse(c.govde.c_str());
    const std::string& s = c.basliklar.at(0).second;
    return {s.substr(0, s.find(';')), d["csrf"].GetString()};
  }

  HesapOrtami ortam_;
  Relay relay_{RelayAyarlari{}, *YeniDurum(), std::make_shared<BellekDepo>(),
               std::make_shared<Gunlukcu>([](std::string_view) {})};
  std::shared_ptr<hesap::CerezOturumlari> cerezler_ = std::make_shared<hesap::CerezOturumlari>(ortam_.saat);
  ApiIsleyici api_{relay_, ApiYetki{ortam_.ops, kOrtak, ortam_.saat,
                                    std::make_shared<hesap::GirisSiniri>(ortam_.saat), cerezler_}};
  ApiSunucu sunucu_{api_, relay_.Olaylar(), std::make_shared<Gunlukcu>([](std::string_view) {}),
                    std::chrono::milliseconds(50)};
  SahteAjan ajan_;
  std::string kod_ = ajan_.Kod(relay_);  // the first event: the device connected
};

TEST_F(AkisTest, OlaylariGonderirCikistaVeSureDolunucaBiter) {
  const struct {
    const char* ad;
    std::function<void(const std::string& cerez, const std::string& csrf)> bitir;
  } yollar[] = {
      {"çıkış", [&](const std::string& cerez, const std::string& csrf) {
         ApiIstek i = ApiIstegi("POST", "/v1/cikis", "{}");
         i.cerez = cerez.substr(cerez.find(' ') + 1);
         i.csrf = csrf;
         EXPECT_EQ(api_.Isle(i).durum, 200);
       }},
      {"boşta kalma", [&](const std::string&, const std::string&) { ortam_.saat->Ilerlet(std::chrono::minutes(31)); }},
  };
  for (const auto& y : yollar) {
    SCOPED_TRACE(y.ad);
    const auto [cerez, csrf] = gir();
    AkisIstemcisi akis(sunucu_.Port(), "Cookie: " + cerez + "\r\n");
    ASSERT_TRUE(akis.Bekle("\r\n\r\n")) << akis.Okunan();
    EXPECT_NE(akis.Okunan().find("Content-Type: text/event-stream"), std::string::npos) << akis.Okunan();
    ASSERT_TRUE(akis.Bekle("id: 1\ndata: {\"no\":1,")) << akis.Okunan();
    EXPECT_TRUE(akis.Bekle("\"tur\":\"cihaz_baglandi\"")) << akis.Okunan();
    y.bitir(cerez, csrf);
    EXPECT_TRUE(akis.Bekle("event: bitti\n")) << akis.Okunan();
    EXPECT_FALSE(akis.Bekle("sonrasi")) << "the stream stays open";
  }
}

TEST_F(AkisTest, SekizdenFazlasiAcilmazVeHepsiDururkenBiter) {
  std::vector<std::unique_ptr<AkisIstemcisi>> akislar;
  for (int i = 0; i < 8; ++i) {
    akislar.push_back(std::make_unique<AkisIstemcisi>(sunucu_.Port(), "Authorization: Bearer " + kOrtak + "\r\n"));
    ASSERT_TRUE(akislar.back()->Bekle("id: 1\n")) << akislar.back()->Okunan();
  }
  AkisIstemcisi fazla(sunucu_.Port(), "Authorization: Bearer " + kOrtak + "\r\n");
  EXPECT_TRUE(fazla.Bekle("\r\n\r\n"));
  EXPECT_EQ(fazla.Okunan().rfind("HTTP/1.1 503", 0), 0u) << fazla.Okunan();
  sunucu_.Durdur();
  for (auto& a : akislar) EXPECT_FALSE(a->Bekle("sonrasi")) << a->Okunan();
}

}  // namespace
}  // namespace yorvel::relay::test
