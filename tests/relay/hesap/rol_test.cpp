/*
 * Checks that each of the three roles survives RolAdi followed by RolCoz. Parsing is exact:
 * capitals, a trailing space and other spellings all fail. Izinli must also match a table of
 * action and ownership for each role.
 */
#include "relay/hesap/rol.h"

#include <gtest/gtest.h>

#include "ortak/hata_eslesme.h"

namespace yorvel::relay::hesap {
namespace {

TEST(Rol, AdlariGidipGelirBilinmeyenHatadir) {
  for (Rol r : {Rol::yonetici, Rol::teknisyen, Rol::denetci}) {
    auto c = RolCoz(RolAdi(r));
    ASSERT_TAMAM(c);
    EXPECT_EQ(*c, r);
  }
  for (const char* yanlis : {"", "Yonetici", "admin", "yonetici ", "denetçi"}) {
    EXPECT_HATALI(RolCoz(yanlis)) << yanlis;
  }
}

TEST(Rol, IzinTablosu) {
  constexpr auto K = Sahiplik::kendisinin;
  constexpr auto B = Sahiplik::baskasinin;
  const struct {
    Eylem eylem;
    Sahiplik sahiplik;
    // From the table: teknisyen may send commands and read results only under K, and denetci may
    // only read session history and the audit log.
    bool yonetici, teknisyen, denetci;
  } durumlar[] = {
      {Eylem::cihazlariGor, B, true, true, false},
      {Eylem::cihazDegistir, B, true, true, false},
      {Eylem::istekGonder, B, true, true, false},
      {Eylem::komutGonder, K, true, true, false},
      {Eylem::komutGonder, B, true, false, false},
      {Eylem::sonucOku, K, true, true, false},
      {Eylem::sonucOku, B, true, false, false},
      {Eylem::oturumGecmisiOku, K, true, true, true},
      {Eylem::oturumGecmisiOku, B, true, false, true},
      {Eylem::denetimOku, B, true, false, true},
      {Eylem::operatorYonet, K, true, false, false},
      {Eylem::operatorYonet, B, true, false, false},
  };
  for (const auto& d : durumlar) {
    // The trace tags a failing row as eylem × 10 + sahiplik; for example, action value 3 with
    // ownership 1 prints 31.
    SCOPED_TRACE(static_cast<int>(d.eylem) * 10 + static_cast<int>(d.sahiplik));
    EXPECT_EQ(Izinli(Rol::yonetici, d.eylem, d.sahiplik), d.yonetici);
    EXPECT_EQ(Izinli(Rol::teknisyen, d.eylem, d.sahiplik), d.teknisyen);
    EXPECT_EQ(Izinli(Rol::denetci, d.eylem, d.sahiplik), d.denetci);
  }
}

}  // namespace
}  // namespace yorvel::relay::hesap
