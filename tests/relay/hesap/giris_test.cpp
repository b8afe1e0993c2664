// Logging in over the operators' store in an in-memory database: wrong passwords and codes, replayed
// codes, a yonetici without a second factor, and the limits per account and per address; every refusal
// in the same words.
#include <gtest/gtest.h>

#include "relay/depo/hesap_ortami.h"
#include "relay/hesap/giris.h"
#include "relay/hesap/parola.h"
#include "relay/hesap/rastgele.h"
#include "relay/hesap/totp.h"

namespace yorvel::relay::hesap {
namespace {

using yorvel::test::SahteSaat;

class GirisTest : public ::testing::Test {
 protected:
  GirisTest() {
    auto ozet = ParolaOzetle("dogru parola", ParolaMaliyeti{1024, 1, 1});
    EXPECT_TAMAM(ozet);
    EXPECT_TAMAM(ops_->Ekle({"ayse", "Ayşe K.", Rol::yonetici, *ozet, kSir, std::nullopt}, "sistem"));
    EXPECT_TAMAM(ops_->Ekle({"can", "", Rol::teknisyen, *ozet, std::nullopt, std::nullopt}, "sistem"));
  }

  std::string kod(std::int64_t kayma = 0) {
    auto sir = Base32Coz(kSir);
    EXPECT_TAMAM(sir);
    return TotpKodu(*sir, TotpAdimi(saat_->DuvarSimdi()) + kayma);
  }

  Beklenen<GirisKimligi> gir(const std::string& ad, const std::string& parola, const std::string& totp = "",
                             const std::string& adres = "192.0.2.1") {
    return GirisYap(*ops_, sinir_, *saat_, {ad, parola, totp, adres});
  }

  static constexpr const char* kSir = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";
  relay::test::HesapOrtami ortam_;
  std::shared_ptr<SahteSaat>& saat_ = ortam_.saat;
  std::shared_ptr<SqliteOperatorDeposu>& ops_ = ortam_.ops;
  GirisSiniri sinir_{saat_, GirisSiniriAyarlari{.esik = 3}};
};

TEST_F(GirisTest, YanlisParolaYanlisVeTekrarlananKodAyniSozleReddedilir) {
  auto tamam = gir("can", "dogru parola");
  ASSERT_TAMAM(tamam);
  EXPECT_EQ(tamam->rol, Rol::teknisyen);

  const std::string dogruKod = kod();
  const struct {
    const char* ad;
    const char* parola;
    std::string totp;
  } retler[] = {
      {"can", "yanlis parola", ""},
      {"yok", "dogru parola", ""},
      {"ayse", "dogru parola", ""},            // the yonetici's code missing
      {"ayse", "yanlis parola", dogruKod},
      {"ayse", "dogru parola", kod(5)},        // outside the ±1 step window
      {"ayse", "dogru parola", "12345"},
  };
  int adres = 0;
  for (const auto& r : retler) {
    auto g = gir(r.ad, r.parola, r.totp, "198.51.100." + std::to_string(++adres));
    ASSERT_HATALI(g) << r.ad << " " << r.parola;
    EXPECT_EQ(g.hata().Metin(), ErrGirisBasarisiz().Metin());
    sinir_.Basarili(r.ad);  // this test is not about the limits (each case has an address of its own)
  }
  auto yonetici = gir("ayse", "dogru parola", dogruKod);
  ASSERT_TAMAM(yonetici);
  EXPECT_EQ(yonetici->rol, Rol::yonetici);
  EXPECT_EQ(yonetici->gorunenAd, "Ayşe K.");
  // The same code, or one of an earlier step, does not open a second login.
  EXPECT_TRUE(gir("ayse", "dogru parola", dogruKod).hata().Iceriyor(ErrGirisBasarisiz()));
  EXPECT_TRUE(gir("ayse", "dogru parola", kod(-1)).hata().Iceriyor(ErrGirisBasarisiz()));
  sinir_.Basarili("ayse");
  saat_->Ilerlet(std::chrono::seconds(30));
  EXPECT_TAMAM(gir("ayse", "dogru parola", kod()));

  // A yonetici whose second factor was turned off cannot log in at all.
  ASSERT_TAMAM(ops_->TotpAyarla("ayse", std::nullopt, "sistem"));
  EXPECT_TRUE(gir("ayse", "dogru parola").hata().Iceriyor(ErrGirisBasarisiz()));
}

TEST_F(GirisTest, SinirHesabaVeAdreseAyriAyriIsler) {
  for (int i = 0; i < 3; ++i) EXPECT_HATALI(gir("can", "yanlis", "", "192.0.2.1"));
  // Locked out: even the right password is not checked, from any address.
  EXPECT_TRUE(gir("can", "dogru parola", "", "192.0.2.2").hata().Iceriyor(ErrGirisBekle()));
  saat_->Ilerlet(std::chrono::seconds(30));
  EXPECT_TAMAM(gir("can", "dogru parola", "", "192.0.2.2"));

  // One address guessing at many names is locked out for every name, others are not.
  for (const char* ad : {"a1", "a2", "a3"}) EXPECT_HATALI(gir(ad, "x", "", "203.0.113.5"));
  EXPECT_TRUE(gir("can", "dogru parola", "", "203.0.113.5").hata().Iceriyor(ErrGirisBekle()));
  EXPECT_TAMAM(gir("can", "dogru parola", "", "192.0.2.3"));
}

}  // namespace
}  // namespace yorvel::relay::hesap
