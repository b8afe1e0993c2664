// The CUPS reader without a scheduler to ask: libcups loads, and the list is empty, not an error.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "komut/yazici_listesi/yazici.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

TEST(LinuxYazici, ZamanlayiciYoksaBosListe) {
  // libcups reads the server once per thread, at its first call: this test's thread has made none.
  ::setenv("CUPS_SERVER", "/yorvel-olmayan/cups.sock", 1);
  auto okuyucu = YerelYaziciOkuyucu();
  const auto okuma = okuyucu->Oku();
  ::unsetenv("CUPS_SERVER");
  ASSERT_TRUE(okuma.adlar.Tamam()) << okuma.adlar.hata().Metin();
  EXPECT_TRUE(okuma.adlar->empty());
  ASSERT_TRUE(okuma.varsayilan.Tamam());
  EXPECT_EQ(*okuma.varsayilan, "");
}

TEST(LinuxYazici, KomutKayitDefterindenCalisir) {
  auto y = YeniYurutucu(false);
  const auto sonuclar = y->Yurut(Baglam::Arka(), test::KomutYap("yazici_listesi"));
  ASSERT_EQ(sonuclar.size(), 1u);
  EXPECT_TRUE(sonuclar[0].Ok);
  EXPECT_EQ(sonuclar[0].Alanlar.size(), 2u);
}

}  // namespace
}  // namespace yorvel::komut
