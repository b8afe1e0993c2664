/*
 * Tests argon2id password hashing. The encoded prefix shows the cost that was asked for, and
 * verification matches only the exact password. Each hash gets a fresh salt, and malformed hashes
 * come back as errors rather than as a mismatch. Also checks the length, alphabet and spread of
 * one-time passwords.
 */
#include "relay/hesap/parola.h"

#include <gtest/gtest.h>

#include <set>

#include "ortak/hata_eslesme.h"

namespace yorvel::relay::hesap {
namespace {

// A small cost keeps the suite quick; one test below runs the default cost once.
constexpr ParolaMaliyeti kUcuz{1024, 1, 1};

TEST(Parola, OzetDogrulanirYanlisParolaUyusmaz) {
  auto ozet = ParolaOzetle("doğru at pil zımba", kUcuz);
  ASSERT_TAMAM(ozet);
  // rfind(prefix, 0) is 0 only when the hash starts with the prefix; kUcuz's {1024, 1, 1} shows up
  // as m=1024,t=1,p=1.
  EXPECT_EQ(ozet->rfind("$argon2id$v=19$m=1024,t=1,p=1$", 0), 0u) << *ozet;
  const struct {
    const char* parola;
    bool uyar;
  } durumlar[] = {{"doğru at pil zımba", true}, {"doğru at pil zımbA", false}, {"", false},
                  {"doğru at pil zımba ", false}};
  for (const auto& d : durumlar) {
    // A wrong password still gives a successful result holding false, so the caller can tell a
    // mismatch apart from an unusable hash.
    auto sonuc = ParolaDogrula(d.parola, *ozet);
    ASSERT_TAMAM(sonuc);
    EXPECT_EQ(*sonuc, d.uyar) << d.parola;
  }
  // A fresh salt each time.
  auto ikinci = ParolaOzetle("doğru at pil zımba", kUcuz);
  ASSERT_TAMAM(ikinci);
  EXPECT_NE(*ikinci, *ozet);
}

TEST(Parola, VarsayilanMaliyet) {
  auto ozet = ParolaOzetle("parola");
  ASSERT_TAMAM(ozet);
  EXPECT_EQ(ozet->rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << *ozet;
  auto sonuc = ParolaDogrula("parola", *ozet);
  ASSERT_TAMAM(sonuc);
  EXPECT_TRUE(*sonuc);
}

TEST(Parola, BozukOzetHataVerirUyusmazlikSayilmaz) {
  auto iyi = ParolaOzetle("x", kUcuz);
  ASSERT_TAMAM(iyi);
  std::string kirpik = iyi->substr(0, iyi->size() - 10);
  // The bad inputs are an empty text, plain text, the argon2i variant, a much larger memory cost,
  // a larger iteration count, a salt that is not base64, and a valid hash with its last 10
  // characters cut. Every one must be an error, not false.
  for (const std::string& bozuk : {std::string(), std::string("düz metin"),
                                   std::string("$argon2i$v=19$m=1024,t=1,p=1$c2FsdHNhbHQ$aGFzaA"),
                                   std::string("$argon2id$v=19$m=4194304,t=1,p=1$c2FsdHNhbHRzYWx0$aGFzaA"),
                                   std::string("$argon2id$v=19$m=1024,t=99,p=1$c2FsdHNhbHRzYWx0$aGFzaA"),
                                   std::string("$argon2id$v=19$m=1024,t=1,p=1$!!!$aGFzaA"), kirpik}) {
    EXPECT_HATALI(ParolaDogrula("x", bozuk)) << bozuk;
  }
  EXPECT_HATALI(ParolaOzetle("", kUcuz));
  EXPECT_HATALI(ParolaOzetle(std::string(kEnUzunParola + 1, 'a'), kUcuz));
}

TEST(Parola, TekSeferlikParolaRastgeleVeOkunakli) {
  std::set<std::string> gorulen;
  for (int i = 0; i < 50; ++i) {
    auto p = TekSeferlikParola();
    ASSERT_TAMAM(p);
    EXPECT_EQ(p->size(), 20u);
    // Besides the 20-character length, none of '0', 'O', '1', 'l', 'I' may appear; fifty draws are
    // then checked for uniqueness by the set's size.
    EXPECT_EQ(p->find_first_of("0O1lI"), std::string::npos) << *p;
    gorulen.insert(*p);
  }
  EXPECT_EQ(gorulen.size(), 50u);
}

}  // namespace
}  // namespace yorvel::relay::hesap
