/*
 * Checks that a wrapped error is recognised by the identity of the original value rather than by
 * its text. It also checks that an empty error stays empty through wrapping, and that Beklenen
 * holds either a value or an error.
 */
#include "temel/hata.h"

#include <gtest/gtest.h>

#include "temel/beklenen.h"

namespace yorvel {
namespace {

TEST(Hata, SarmalananKimligiylaTanınır) {
  const Hata sabit = Hata::Yeni("paket: sabit");
  const Hata ayniMetin = Hata::Yeni("paket: sabit");
  Hata ic = Hata::Sar("", sabit, ": \"x\"");
  Hata dis = Hata::Sar("dis: ", ic);

  EXPECT_EQ(dis.Metin(), "dis: paket: sabit: \"x\"");
  EXPECT_TRUE(dis.Iceriyor(sabit));
  EXPECT_FALSE(dis.Iceriyor(ayniMetin));  // same text, another value
  EXPECT_FALSE(dis.Ayni(sabit));
  EXPECT_TRUE(dis.Ic().Ic().Ayni(sabit));
}

TEST(Hata, HataYokkenBosDavranir) {
  Hata yok;
  EXPECT_FALSE(yok);
  EXPECT_EQ(yok.Metin(), "");
  EXPECT_FALSE(Hata::Sar("x: ", yok));
  // Even an empty error does not contain itself.
  EXPECT_FALSE(yok.Iceriyor(yok));
}

TEST(Beklenen, DegerYaDaHata) {
  Beklenen<int> iyi(7);
  ASSERT_TRUE(iyi);
  EXPECT_EQ(*iyi, 7);
  Beklenen<int> kotu(Hata::Yeni("olmadı"));
  ASSERT_FALSE(kotu);
  EXPECT_EQ(kotu.hata().Metin(), "olmadı");
}

}  // namespace
}  // namespace yorvel
