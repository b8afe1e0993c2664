// The yorvel program against the development relay vori-relay, driven by vori-operator: the
// access code, its permanence across restarts and its renewal, and a request that no one can
// see on a machine without a display.
#include <gtest/gtest.h>

#include <regex>

#include "uctan/ajan.h"
#include "uctan/gelistirme_relayi.h"
#include "ortak/cocuk_surec_linux.h"

namespace yorvel::uctan {
namespace {

TEST(GercekRelayTest, KodKayittaGelirYenidenBaslatmadaKalirYeniKodlaDegisir) {
  GelistirmeRelayi relay;
  ASSERT_FALSE(relay.adres.empty());
  AjanEvi ev;

  auto ajan = ev.Baslat(relay.adres, relay.ca, {"--kod"});
  const std::string kod = KodunuBekle(*ajan);
  ASSERT_EQ(kod.size(), 6u);
  EXPECT_TRUE(ajan->BekleMetin("msg=\"kayıt başarılı\" kod=***" + kod.substr(3)));
  const std::string cihazlar = relay.Operator({"cihazlar"});
  EXPECT_NE(cihazlar.find(kod), std::string::npos) << cihazlar;
  EXPECT_EQ(Durdur(*ajan), 0);

  ajan = ev.Baslat(relay.adres, relay.ca, {"--kod"});
  EXPECT_EQ(KodunuBekle(*ajan), kod);
  EXPECT_EQ(Durdur(*ajan), 0);

  ajan = ev.Baslat(relay.adres, relay.ca, {"--kod", "--yeni-kod"});
  const std::string yeni = KodunuBekle(*ajan);
  EXPECT_EQ(yeni.size(), 6u);
  EXPECT_NE(yeni, kod);
  EXPECT_EQ(Durdur(*ajan), 0);
}

TEST(GercekRelayTest, EkransizMakinedeIstekGosterilemediIleReddedilir) {
  GelistirmeRelayi relay;
  ASSERT_FALSE(relay.adres.empty());
  AjanEvi ev;
  auto ajan = ev.Baslat(relay.adres, relay.ca, {"--kod"});
  const std::string kod = KodunuBekle(*ajan);
  ASSERT_FALSE(kod.empty());

  auto izleyici = relay.OperatorBaslat({"izle"});
  const std::string oturum = relay.Istek(kod, "Yazıcı sorununa bakacağız", "sistem_bilgisi", 30);
  ASSERT_FALSE(oturum.empty());

  EXPECT_TRUE(izleyici->Bekle(std::regex("karar kod=" + kod + " oturum=" + oturum + " onay=false karar_neden=gosterilemedi"),
                              Akis::Cikti))
      << izleyici->Cikti();
  EXPECT_TRUE(ajan->BekleMetin("msg=\"istek reddedildi\" neden=gosterilemedi oturum=" + oturum));
  EXPECT_EQ(Durdur(*ajan), 0);
}

}  // namespace
}  // namespace yorvel::uctan
