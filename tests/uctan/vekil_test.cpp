// The agent reaching the relay through an HTTP CONNECT proxy named by HTTPS_PROXY, with the
// credentials of the proxy address sent as Basic.
#include <gtest/gtest.h>

#include "protokol/base64.h"
#include "uctan/ajan.h"
#include "uctan/sahte_relay.h"
#include "uctan/vekil_sunucu.h"

namespace yorvel::uctan {
namespace {

TEST(VekilTest, TunelKimlikDogrulamasiylaKurulur) {
  SahteRelay relay;
  VekilSunucu vekil("destek", "p@ss:1");
  const std::string hedef = "127.0.0.1:" + std::to_string(relay.Port());
  const struct {
    const char* ad;
    std::string kimlik;  // user:password as written in the proxy address (percent-encoded)
    bool gecer;
  } durumlar[] = {
      {"doğru kimlik", "destek:p%40ss%3A1", true},
      {"yanlış parola", "destek:yanlis", false},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    const size_t onceki = vekil.Istekler().size();
    AjanEvi ev;
    auto ajan = ev.Baslat(relay.Adres(), relay.CaDosyasi(), {"--kod"},
                          {{"HTTPS_PROXY", "http://" + d.kimlik + "@127.0.0.1:" + std::to_string(vekil.Port())}});
    if (d.gecer) {
      auto c = relay.Kabul();
      ASSERT_NE(c, nullptr);
      ASSERT_NE(c->Kaydet("246810"), nullptr);
      EXPECT_TRUE(ajan->BekleMetin("Erişim kodu: 246 810", Akis::Cikti)) << ajan->HataCiktisi();
    } else {
      ASSERT_TRUE(ajan->BekleMetin("bağlantı koptu, yeniden denenecek")) << ajan->HataCiktisi();
      EXPECT_NE(ajan->HataCiktisi().find("407"), std::string::npos) << ajan->HataCiktisi();
      EXPECT_EQ(relay.Kabul(300ms), nullptr);  // nothing got through
    }
    const auto istekler = vekil.Istekler();
    ASSERT_GT(istekler.size(), onceki);
    EXPECT_EQ(istekler[onceki].hedef, hedef);
    EXPECT_EQ(istekler[onceki].kabul, d.gecer) << istekler[onceki].yetki;
    ajan->SinyalGonder(SIGTERM);
    EXPECT_EQ(ajan->Bitir(), 0);
  }
}

}  // namespace
}  // namespace yorvel::uctan
