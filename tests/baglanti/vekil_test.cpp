#include "baglanti/vekil.h"

#include <gtest/gtest.h>

#include <map>

namespace yorvel::baglanti {
namespace {

OrtamOku ortam(std::map<std::string, std::string> degerler) {
  return [degerler](const char* ad) {
    auto it = degerler.find(ad);
    return it == degerler.end() ? std::string() : it->second;
  };
}

TEST(Vekil, NoProxyEslesmesi) {
  const struct {
    const char* host;
    const char* liste;
    bool muaf;
  } durumlar[] = {
      {"relay.ornek.example", "", false},
      {"relay.ornek.example", "*", true},
      {"relay.ornek.example", "ornek.example", true},
      {"relay.ornek.example", ".ornek.example", true},
      {"relay.ornek.example", " baska.example , ornek.example", true},
      {"ornek.example", ".ornek.example", true},
      {"kotuornek.example", "ornek.example", false},
      {"Relay.Ornek.Example", "ornek.example", true},
      {"relay.ornek.example", "ornek.example:443", true},
      {"relay.ornek.example", "ornek.example:8443", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"::1", "[::1]:443", true},
  };
  for (const auto& d : durumlar) EXPECT_EQ(VekilsizMi(d.host, "443", d.liste), d.muaf) << d.host << " / " << d.liste;
}

TEST(Vekil, OrtamdanSecimVeKimlik) {
  auto yok = VekilSec("relay.example", "443", ortam({}));
  ASSERT_TRUE(yok);
  EXPECT_FALSE(yok->has_value());

  auto v = VekilSec("relay.example", "443", ortam({{"https_proxy", "http://ali:gizli%21@vekil.example:3128"}}));
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->has_value());
  EXPECT_EQ((*v)->host, "vekil.example");
  EXPECT_EQ((*v)->port, "3128");
  EXPECT_EQ((*v)->yetki, "Basic YWxpOmdpemxpIQ==");  // ali:gizli!
  EXPECT_EQ((*v)->kullanici, "ali");
  EXPECT_EQ((*v)->parola, "gizli!");
  EXPECT_EQ(ConnectIstegi(**v, "relay.example", "443"),
            "CONNECT relay.example:443 HTTP/1.1\r\nHost: relay.example:443\r\n"
            "Proxy-Authorization: Basic YWxpOmdpemxpIQ==\r\n\r\n");

  auto cipla = VekilSec("relay.example", "443", ortam({{"HTTPS_PROXY", "vekil.example:8080"}}));
  ASSERT_TRUE(cipla && cipla->has_value());
  EXPECT_EQ((*cipla)->port, "8080");
  EXPECT_EQ((*cipla)->yetki, "");

  auto muaf = VekilSec("relay.example", "443",
                       ortam({{"HTTPS_PROXY", "http://vekil.example:1"}, {"NO_PROXY", "relay.example"}}));
  ASSERT_TRUE(muaf);
  EXPECT_FALSE(muaf->has_value());

  EXPECT_FALSE(VekilSec("relay.example", "443", ortam({{"HTTPS_PROXY", "socks5://vekil.example:1080"}})));
}

TEST(Vekil, ConnectCevabi) {
  EXPECT_FALSE(ConnectCevabi("HTTP/1.1 200 Connection established\r\n\r\n"));
  EXPECT_FALSE(ConnectCevabi("HTTP/1.0 200 OK\r\nX: y\r\n\r\n"));
  Hata h = ConnectCevabi("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
  ASSERT_TRUE(h);
  EXPECT_EQ(h.Metin(), "baglanti: vekil sunucu tüneli reddetti: 407 Proxy Authentication Required");
  EXPECT_TRUE(ConnectCevabi("SSH-2.0-x\r\n\r\n"));
}

}  // namespace
}  // namespace yorvel::baglanti
