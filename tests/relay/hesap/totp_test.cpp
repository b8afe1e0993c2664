/*
 * Runs TOTP against the RFC 6238 SHA-1 vectors, then tests the window of one step either side and
 * the refusal of reused codes. It also covers malformed codes and secrets, generated secrets, and
 * escaping in otpauth URIs. TotpDogrula takes the base32 secret as text and returns the step it
 * accepted; the test passes that step back as the last used one.
 */
#include "relay/hesap/totp.h"

#include <gtest/gtest.h>

#include "ortak/hata_eslesme.h"
#include "ortak/sahte_saat.h"
#include "relay/hesap/rastgele.h"

namespace yorvel::relay::hesap {
namespace {

// RFC 6238 appendix B's SHA-1 secret, "12345678901234567890" in ASCII.
constexpr const char* kRfcSir = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

// Turns a count of Unix seconds into a wall-clock instant, so vector times can go to TotpAdimi and
// TotpDogrula.
Saat::DuvarAni saniye(std::int64_t s) { return Saat::DuvarAni(std::chrono::seconds(s)); }

TEST(Totp, RfcDeneyVektorleri) {
  auto sir = Base32Coz(kRfcSir);
  ASSERT_TAMAM(sir);
  ASSERT_EQ(std::string(sir->begin(), sir->end()), "12345678901234567890");
  const struct {
    std::int64_t zaman;
    const char* kod8;
  } vektorler[] = {{59, "94287082"},         {1111111109, "07081804"}, {1111111111, "14050471"},
                   {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"}};
  for (const auto& v : vektorler) {
    // The RFC vectors use 30-second steps, so for example 59 s gives step 1 and 1111111109 s gives
    // step 37037036.
    const std::int64_t adim = v.zaman / kTotpAdimSaniye;
    EXPECT_EQ(TotpKodu(*sir, adim, 8), v.kod8) << v.zaman;
    // The 6-digit code is the last six digits of the 8-digit one, because both come from the same
    // truncated value taken modulo 10^6 or 10^8; for example, 94287082 gives 287082.
    const std::string kod6 = std::string(v.kod8).substr(2);
    EXPECT_EQ(TotpKodu(*sir, adim), kod6) << v.zaman;
    // The clock's nanoseconds reach only to the year 2262: the last vector is checked by its step alone.
    if (v.zaman > 9000000000) continue;
    EXPECT_EQ(TotpAdimi(saniye(v.zaman)), adim);
    auto d = TotpDogrula(kRfcSir, kod6, saniye(v.zaman), std::nullopt);
    ASSERT_TAMAM(d);
    EXPECT_EQ(*d, adim);
  }
}

TEST(Totp, KaymaVeTekrarKullanim) {
  test::SahteSaat saat;
  auto sir = Base32Coz(kRfcSir);
  ASSERT_TAMAM(sir);
  // s is the fake clock's current step, and every case builds its code for a step relative to s.
  const std::int64_t s = TotpAdimi(saat.DuvarSimdi());
  const std::optional<std::int64_t> yok;
  const struct {
    std::int64_t kodAdimi;
    std::optional<std::int64_t> sonKullanilan;
    const Hata* hata;  // nullptr: accepted
  } durumlar[] = {
      {s, yok, nullptr},
      {s - 1, yok, nullptr},
      {s + 1, yok, nullptr},
      {s - 2, yok, &ErrTotpYanlis()},
      {s + 2, yok, &ErrTotpYanlis()},
      {s, s, &ErrTotpKullanildi()},       // the same code again
      {s - 1, s, &ErrTotpKullanildi()},   // an older code after a newer one
      {s - 1, s - 1, &ErrTotpKullanildi()},
      {s + 1, s, nullptr},                // the next step's code is new
      {s, s - 1, nullptr},
  };
  // Read together, the rows say a code is accepted only if its step lies in s-1..s+1 and, when a
  // last used step is given, is strictly greater than it. So s+1 passes after s, while s or s-1
  // after s fail.
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.kodAdimi - s);
    auto sonuc = TotpDogrula(kRfcSir, TotpKodu(*sir, d.kodAdimi), saat.DuvarSimdi(), d.sonKullanilan);
    if (d.hata) {
      ASSERT_HATALI(sonuc);
      EXPECT_TRUE(sonuc.hata().Iceriyor(*d.hata)) << sonuc.hata().Metin();
    } else {
      ASSERT_TAMAM(sonuc);
      EXPECT_EQ(*sonuc, d.kodAdimi);
    }
  }
  // A code used now is refused when presented again 29 seconds later, still within the window.
  auto ilk = TotpDogrula(kRfcSir, TotpKodu(*sir, s), saat.DuvarSimdi(), std::nullopt);
  ASSERT_TAMAM(ilk);
  // Whatever the starting time, 29 seconds moves at most one step on, so step s stays within the
  // window and only the reuse check can refuse it.
  saat.Ilerlet(std::chrono::seconds(29));
  auto tekrar = TotpDogrula(kRfcSir, TotpKodu(*sir, s), saat.DuvarSimdi(), *ilk);
  EXPECT_TRUE(tekrar.hata().Iceriyor(ErrTotpKullanildi()));
}

TEST(Totp, BicimsizKodVeSirReddedilir) {
  const auto an = saniye(59);
  // Empty, five- or seven-digit, alphabetic and spaced codes all give ErrTotpYanlis, the same
  // error as a wrong code.
  for (const char* kod : {"", "28708", "2870820", "abcdef", "287 82"}) {
    auto d = TotpDogrula(kRfcSir, kod, an, std::nullopt);
    EXPECT_TRUE(d.hata().Iceriyor(ErrTotpYanlis())) << kod;
  }
  EXPECT_HATALI(TotpDogrula("GEZD1", "287082", an, std::nullopt));  // '1' is not base32
  EXPECT_HATALI(TotpDogrula("", "287082", an, std::nullopt));
  // Apps write secrets in groups and lower case.
  EXPECT_TAMAM(TotpDogrula("gezd gnbv gy3t qojq gezd gnbv gy3t qojq", "287082", an, std::nullopt));
}

TEST(Totp, SirUretimi) {
  auto a = TotpSirUret();
  auto b = TotpSirUret();
  ASSERT_TAMAM(a);
  ASSERT_TAMAM(b);
  // 32 base32 characters carry 20 bytes (32 × 5 = 160 bits). Re-encoding the decoded bytes must
  // give the same text, so the generated secret is exactly Base32's own output.
  EXPECT_EQ(a->size(), 32u);
  EXPECT_NE(*a, *b);
  auto bayt = Base32Coz(*a);
  ASSERT_TAMAM(bayt);
  EXPECT_EQ(bayt->size(), 20u);
  EXPECT_EQ(Base32(*bayt), *a);
}

TEST(Totp, OtpauthUriKacislari) {
  const struct {
    const char* duzenleyen;
    const char* hesap;
    const char* beklenen;
  } durumlar[] = {
      {"vori-relay", "ayse", "otpauth://totp/vori-relay:ayse?secret=ABC&issuer=vori-relay&algorithm=SHA1&digits=6&period=30"},
      {"Destek Masası", "ayşe k.", "otpauth://totp/Destek%20Masas%C4%B1:ay%C5%9Fe%20k.?secret=ABC&issuer=Destek%20Masas%C4%B1&algorithm=SHA1&digits=6&period=30"},
      {"a&b=c", "x:y?z#/", "otpauth://totp/a%26b%3Dc:x%3Ay%3Fz%23%2F?secret=ABC&issuer=a%26b%3Dc&algorithm=SHA1&digits=6&period=30"},
  };
  // Issuer and account are percent-encoded byte by byte as UTF-8, with a space as %20. ':', '?',
  // '#', '/', '&' and '=' are escaped too, so none can split the label or the query. The issuer
  // appears both before the colon and as the issuer parameter, and the secret passes through as
  // given.
  for (const auto& d : durumlar) EXPECT_EQ(OtpauthUri(d.duzenleyen, d.hesap, "ABC"), d.beklenen);
}

}  // namespace
}  // namespace yorvel::relay::hesap
