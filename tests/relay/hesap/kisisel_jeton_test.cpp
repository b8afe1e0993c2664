/*
 * Tests personal tokens: each one comes out well formed and different from the last, its record's
 * digest equals JetonOzetle of its text, and JetonDogrula accepts only that exact text before the
 * expiry.
 */
#include "relay/hesap/kisisel_jeton.h"

#include <gtest/gtest.h>

#include "ortak/hata_eslesme.h"

namespace yorvel::relay::hesap {
namespace {

TEST(KisiselJeton, UretDogrula) {
  const auto simdi = Saat::DuvarAni(std::chrono::seconds(1800000000));
  const auto gun = std::chrono::hours(24);
  auto j = JetonUret(simdi + gun);
  ASSERT_TAMAM(j);
  EXPECT_TRUE(JetonBicimli(j->metin)) << j->metin;
  EXPECT_EQ(j->kayit.ozet, JetonOzetle(j->metin));
  auto baska = JetonUret();
  ASSERT_TAMAM(baska);
  EXPECT_NE(baska->metin, j->metin);

  std::string birHarfi = j->metin;
  // Only the final character changes ('a' becomes 'b', anything else becomes 'a'), so the text
  // keeps its length and only the content check can refuse it.
  birHarfi.back() = birHarfi.back() == 'a' ? 'b' : 'a';
  // The expiry rows show the boundary: one second before simdi + gun passes, while simdi + gun
  // itself already counts as expired.
  const struct {
    std::string sunulan;
    Saat::DuvarAni an;
    const Hata* hata;
  } durumlar[] = {
      {j->metin, simdi, nullptr},
      {j->metin, simdi + gun - std::chrono::seconds(1), nullptr},
      {j->metin, simdi + gun, &ErrJetonSuresiDoldu()},
      {birHarfi, simdi, &ErrJetonGecersiz()},
      {baska->metin, simdi, &ErrJetonGecersiz()},
      {"", simdi, &ErrJetonGecersiz()},
      {j->metin.substr(5), simdi, &ErrJetonGecersiz()},
      {j->metin + "0", simdi, &ErrJetonGecersiz()},
  };
  for (const auto& d : durumlar) {
    Hata h = JetonDogrula(d.sunulan, j->kayit, d.an);
    if (d.hata) {
      EXPECT_TRUE(h.Iceriyor(*d.hata)) << d.sunulan << ": " << h.Metin();
    } else {
      EXPECT_TAMAM(h) << d.sunulan;
    }
  }
  // Without an expiry it holds for ever.
  EXPECT_TAMAM(JetonDogrula(baska->metin, baska->kayit, simdi + 100 * 365 * gun));
}

}  // namespace
}  // namespace yorvel::relay::hesap
