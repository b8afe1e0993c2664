// Cookie sessions: 8 hours from login at most, 30 minutes idle, a CSRF token per session, logout and an
// operator's sessions ended together, and a full table giving up the session idle longest.
#include "relay/hesap/cerez_oturumu.h"

#include <gtest/gtest.h>

#include "ortak/hata_eslesme.h"
#include "ortak/sahte_saat.h"

namespace yorvel::relay::hesap {
namespace {

using namespace std::chrono_literals;
using yorvel::test::SahteSaat;

TEST(CerezOturumuTest, BostaVeMutlakSureIleBiter) {
  auto saat = std::make_shared<SahteSaat>();
  CerezOturumlari o(saat);
  auto c = o.Ac("can");
  ASSERT_TAMAM(c);
  EXPECT_EQ(o.Bul(c->cerez), "can");
  // Calls every 29 minutes keep it alive, up to 8 hours from login.
  for (int i = 0; i < 16; ++i) {
    saat->Ilerlet(29min);
    EXPECT_EQ(o.Bul(c->cerez), "can") << i;
  }
  saat->Ilerlet(29min);  // 8 h 3 min after login
  EXPECT_EQ(o.Bul(c->cerez), std::nullopt);

  auto d = o.Ac("can");
  ASSERT_TAMAM(d);
  saat->Ilerlet(30min);
  EXPECT_EQ(o.Bul(d->cerez), std::nullopt);
  EXPECT_EQ(o.Bul(""), std::nullopt);
}

TEST(CerezOturumuTest, CsrfCikisVeOperatorunOturumlari) {
  auto saat = std::make_shared<SahteSaat>();
  CerezOturumlari o(saat);
  auto a = o.Ac("ayse");
  auto b = o.Ac("ayse");
  auto c = o.Ac("can");
  ASSERT_TAMAM(a);
  ASSERT_TAMAM(b);
  ASSERT_TAMAM(c);
  EXPECT_NE(a->cerez, b->cerez);
  EXPECT_TRUE(o.CsrfDogru(a->cerez, a->csrf));
  for (const std::string& yanlis : {b->csrf, std::string(), a->csrf.substr(1), a->cerez}) {
    EXPECT_FALSE(o.CsrfDogru(a->cerez, yanlis)) << yanlis;
  }
  EXPECT_FALSE(o.CsrfDogru(a->csrf, a->csrf));  // the CSRF token is not a cookie

  o.Kapat(a->cerez);
  EXPECT_EQ(o.Bul(a->cerez), std::nullopt);
  EXPECT_FALSE(o.CsrfDogru(a->cerez, a->csrf));
  EXPECT_EQ(o.Bul(b->cerez), "ayse");
  o.OperatorunuKapat("ayse");
  EXPECT_EQ(o.Bul(b->cerez), std::nullopt);
  EXPECT_EQ(o.Bul(c->cerez), "can");
}

TEST(CerezOturumuTest, DoluTabloEnUzunBostaOlaniCikarir) {
  auto saat = std::make_shared<SahteSaat>();
  CerezOturumlari o(saat, CerezAyarlari{.enCok = 3});
  auto a = o.Ac("a");
  saat->Ilerlet(1min);
  auto b = o.Ac("b");
  saat->Ilerlet(1min);
  auto c = o.Ac("c");
  saat->Ilerlet(1min);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(o.Bul(a->cerez), "a");  // a is now the most recent
  auto d = o.Ac("d");
  ASSERT_TAMAM(d);
  EXPECT_EQ(o.Sayi(), 3u);
  EXPECT_EQ(o.Bul(b->cerez), std::nullopt);
  EXPECT_EQ(o.Bul(a->cerez), "a");
  EXPECT_EQ(o.Bul(d->cerez), "d");
}

}  // namespace
}  // namespace yorvel::relay::hesap
