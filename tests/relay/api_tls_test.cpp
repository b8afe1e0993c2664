// The operator API over HTTPS: the real vori-relay with a certificate for its API, a personal token made
// on the host's command line working over TLS with its role, the shared development token refused, and
// plain HTTP not answered. An API outside loopback without TLS is refused before it binds.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <regex>

#include "gercek_relay.h"
#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"
#include "relay/api/api_sunucu.h"
#include "relay/api/jeton.h"
#include "relay/cekirdek/sahte_ajan.h"

namespace yorvel::relay::test {
namespace {

namespace http = beast::http;
using tcp = asio::ip::tcp;

// One request to `api` ("https://127.0.0.1:P"), trusting only `ca`: its status, or -1 when no HTTP
// answer came (TLS or the connection failed).
int httpsIste(const std::string& api, const std::string& ca, const std::string& hedef, const std::string& yetki,
              bool tlsIle = true) {
  const std::string port = api.substr(api.rfind(':') + 1);
  asio::io_context io;
  tcp::socket soket(io);
  boost::system::error_code ec;
  soket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(std::stoi(port))), ec);
  if (ec) return -1;
  http::request<http::empty_body> istek{http::verb::get, hedef, 11};
  istek.set(http::field::host, "127.0.0.1");
  istek.set(http::field::authorization, yetki);
  beast::flat_buffer tampon;
  http::response<http::string_body> cevap;
  if (!tlsIle) {
    timeval zaman{2, 0};
    ::setsockopt(soket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &zaman, sizeof zaman);
    http::write(soket, istek, ec);
    if (!ec) http::read(soket, tampon, cevap, ec);
    return ec ? -1 : cevap.result_int();
  }
  asio::ssl::context tls(asio::ssl::context::tls_client);
  tls.load_verify_file(ca, ec);
  if (ec) return -1;
  tls.set_verify_mode(asio::ssl::verify_peer);
  asio::ssl::stream<tcp::socket&> akis(soket, tls);
  akis.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
  akis.handshake(asio::ssl::stream_base::client, ec);
  if (ec) return -1;
  http::write(akis, istek, ec);
  if (!ec) http::read(akis, tampon, cevap, ec);
  return ec ? -1 : cevap.result_int();
}

// `vori-relay ARG... --veri VERI` run to its end.
yorvel::test::Bitis relayKomutu(const std::string& veri, std::vector<std::string> arg) {
  arg.insert(arg.begin(), VORI_RELAY_YOLU);
  arg.insert(arg.end(), {"--veri", veri});
  return yorvel::test::Calistir(arg, {});
}

// A new operator `ad` with `rol` and a personal token made on the host's command line; the token.
std::string jetonluOperator(const std::string& veri, const std::string& ad, const std::string& rol) {
  auto e = relayKomutu(veri, {"operator", "ekle", ad, "--rol", rol});
  EXPECT_EQ(e.kod, 0) << e.hata;
  auto j = relayKomutu(veri, {"operator", "jeton", ad});
  EXPECT_EQ(j.kod, 0) << j.hata;
  std::smatch m;
  EXPECT_TRUE(std::regex_search(j.cikti, m, std::regex("jeton: (vori_[0-9a-f]{64})\n"))) << j.cikti;
  return m.empty() ? std::string() : std::string(m[1]);
}

// The relay's own certificate for an HTTPS API on loopback.
std::vector<std::string> httpsApi(const std::string& veri) {
  return {"--api-sertifika", veri + "/sunucu.pem", "--api-anahtar", veri + "/sunucu-anahtar.pem"};
}

TEST(ApiTlsTest, KisiselJetonHttpsUzerindeRoluyleOrtakJetonReddedilir) {
  yorvel::test::GeciciDizin dizin{"relay-api-tls"};
  const std::string veri = dizin.Yol("veri");
  { RelaySureci ilk(veri); }  // makes the certificates and the shared token
  auto relay = [&](std::vector<std::string> arg) { return relayKomutu(veri, std::move(arg)); };
  const std::string jeton = jetonluOperator(veri, "can", "teknisyen");
  ASSERT_FALSE(jeton.empty());

  RelaySureci r(veri, httpsApi(veri));
  ASSERT_EQ(r.api.rfind("https://127.0.0.1:", 0), 0u) << r.api;
  EXPECT_EQ(httpsIste(r.api, r.ca, "/v1/cihazlar", "Bearer " + jeton), 200);
  EXPECT_EQ(httpsIste(r.api, r.ca, "/v1/olaylar?bekle=0", "Bearer " + jeton), 200);  // a teknisyen's own
  auto ortak = JetonOku(veri);
  ASSERT_TRUE(ortak);
  EXPECT_EQ(httpsIste(r.api, r.ca, "/v1/cihazlar", "Bearer " + *ortak), 401);
  EXPECT_EQ(httpsIste(r.api, r.ca, "/v1/cihazlar", "Bearer " + jeton, false), -1);
  auto d = relay({"denetim", "disa-aktar", "--bicim", "jsonl"});
  EXPECT_NE(d.cikti.find("jeton-ilk-kullanildi"), std::string::npos) << d.cikti;
}

TEST(ApiTlsTest, VoriOperatorHttpsVeKisiselJetonla) {
  yorvel::test::GeciciDizin dizin{"relay-api-operator"};
  const std::string veri = dizin.Yol("veri"), baska = dizin.Yol("baska");
  { RelaySureci ilk(veri); }
  { RelaySureci ikinci(baska); }  // another relay's CA, which did not sign this relay's certificate
  const std::string jeton = jetonluOperator(veri, "deniz", "denetci");
  ASSERT_FALSE(jeton.empty());
  const std::string dosya = dizin.Yol("jeton"), gevsek = dizin.Yol("gevsek");
  for (const auto& [yol, kip] : {std::pair{dosya, 0600}, std::pair{gevsek, 0644}}) {
    ASSERT_TAMAM(DosyaYazAtomik(yol, jeton + "\n", static_cast<unsigned>(kip)));
  }
  RelaySureci r(veri, httpsApi(veri));
  auto op = [&](const std::string& ca, const std::string& jetonDosyasi, std::vector<std::string> arg,
                yorvel::test::OrtamDegisikligi ortam = {}) {
    std::vector<std::string> a{VORI_OPERATOR_YOLU, "--api", r.api, "--ca", ca};
    if (!jetonDosyasi.empty()) a.insert(a.end(), {"--jeton-dosya", jetonDosyasi});
    a.insert(a.end(), arg.begin(), arg.end());
    ortam.emplace("VORI_JETON", std::nullopt);
    return yorvel::test::Calistir(a, ortam);
  };
  auto gecmis = op(r.ca, dosya, {"gecmis", "123456"});
  EXPECT_EQ(gecmis.kod, 0) << gecmis.hata;
  auto csv = op(r.ca, dosya, {"denetim", "--csv", "--operator", "deniz"});
  ASSERT_EQ(csv.kod, 0) << csv.hata;
  EXPECT_EQ(csv.cikti.rfind("sira,zaman,operator,adres,eylem,konu,cihaz,ayrintilar,onceki,ozet\r\n", 0), 0u) << csv.cikti;
  EXPECT_NE(csv.cikti.find(",deniz,127.0.0.1,jeton-ilk-kullanildi,"), std::string::npos) << csv.cikti;
  EXPECT_EQ(csv.cikti.find(",sistem,"), std::string::npos) << csv.cikti;  // the filter held
  auto ortamla = op(r.ca, "", {"denetim", "--operator", "deniz"}, {{"VORI_JETON", jeton}});
  EXPECT_EQ(ortamla.kod, 0) << ortamla.hata;
  EXPECT_NE(ortamla.cikti.find("jeton-ilk-kullanildi"), std::string::npos) << ortamla.cikti;
  const struct {
    std::string ca, jetonDosyasi, neden;
  } retler[] = {
      {r.ca, gevsek, "chmod 600"},
      {baska + "/ca.pem", dosya, "ile konuşulamadı"},
  };
  for (const auto& ret : retler) {
    auto b = op(ret.ca, ret.jetonDosyasi, {"gecmis", "123456"});
    EXPECT_EQ(b.kod, 1) << ret.neden;
    EXPECT_NE(b.hata.find(ret.neden), std::string::npos) << b.hata;
  }
  auto komutSatirinda = op(r.ca, "", {"--jeton", jeton, "gecmis", "123456"});
  EXPECT_EQ(komutSatirinda.kod, 2) << komutSatirinda.hata;
}

TEST(ApiTlsTest, YerelOlmayanAdresTlssizReddedilir) {
  Relay relay{RelayAyarlari{}, *YeniDurum(), std::make_shared<BellekDepo>(),
              std::make_shared<Gunlukcu>([](std::string_view) {})};
  ApiIsleyici isleyici(relay, std::string(64, 'a'));
  ApiSunucu sunucu(isleyici, relay.Olaylar(), std::make_shared<Gunlukcu>([](std::string_view) {}));
  Hata h = sunucu.Dinle(tcp::endpoint(asio::ip::make_address("0.0.0.0"), 0));
  ASSERT_TRUE(h);
  EXPECT_NE(h.Metin().find("yalnız TLS ile"), std::string::npos) << h.Metin();
}

}  // namespace
}  // namespace yorvel::relay::test
