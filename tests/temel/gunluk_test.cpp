/*
 * Checks the text form of log lines. A fake clock fixes the wall time so whole lines can be
 * compared. Each line is key=value pairs after time, level and msg. Values that are empty or hold
 * spaces, quotes or control bytes are quoted and escaped, and durations print in a compact
 * mixed-unit form.
 */
#include "temel/gunluk.h"

#include <gtest/gtest.h>

#include "ortak/sahte_saat.h"

namespace yorvel {
namespace {

using namespace std::chrono;

TEST(Gunluk, SatirSirasiVeTirnaklama) {
  std::string yazilan;
  auto saat = std::make_shared<test::SahteSaat>();
  // The wall time carries a millisecond part, so the expected timestamp shows three fractional
  // digits.
  saat->DuvarAyarla(system_clock::time_point(sys_days(2026y / 12 / 16) + 12h + 34min + 5s + 67ms));
  Gunlukcu g([&](std::string_view s) { yazilan += s; }, Duzey::Bilgi, saat);
  g.Bilgi("başlatılıyor", {Alan("surum", "20261216-1234"), Alan("ui", false),
                           Alan("yetenekler", std::vector<std::string>{"a", "b"})});
  g.Hatali("kurulum başarısız", {HataAlani(Hata::Yeni("anahtar: \"x\"=y\n"))});
  // This is below the Bilgi level given to the logger, so nothing is written and the expected text
  // has only two lines.
  g.Ayikla("görünmez");
  EXPECT_EQ(yazilan,
            "time=2026-12-16T12:34:05.067Z level=INFO msg=başlatılıyor surum=20261216-1234 ui=false "
            "yetenekler=\"[a b]\"\n"
            "time=2026-12-16T12:34:05.067Z level=ERROR msg=\"kurulum başarısız\" "
            "hata=\"anahtar: \\\"x\\\"=y\\n\"\n");
}

TEST(Gunluk, BosVeDenetimKarakterliDegerlerTirnaklanir) {
  const struct {
    std::string deger;
    std::string beklenen;
  } durumlar[] = {
      {"", "k=\"\""},
      {"düz", "k=düz"},
      {"a\tb", "k=\"a\\tb\""},
      {std::string("a\x01", 2), "k=\"a\\x01\""},
      {"ters\\bölü", "k=ters\\bölü"},
  };
  // Satir only builds the line and writes nothing, so no writer is needed here.
  Gunlukcu g(nullptr);
  for (const auto& d : durumlar) {
    std::string s = g.Satir(system_clock::time_point{}, Duzey::Uyari, "m", {Alan("k", d.deger)});
    // Only the text from the k key onward is compared, which skips time, level and msg.
    EXPECT_EQ(s.substr(s.find(" k=") + 1), d.beklenen) << d.deger;
  }
}

TEST(Gunluk, SureMetni) {
  const struct {
    nanoseconds sure;
    const char* metin;
  } durumlar[] = {
      {0s, "0s"},           {1s, "1s"},          {2410ms, "2.41s"},     {150ms, "150ms"},
      {90s, "1m30s"},       {3601s, "1h0m1s"},   {1500ns, "1.5µs"},     {-2s, "-2s"},
  };
  for (const auto& d : durumlar) EXPECT_EQ(SureMetni(d.sure), d.metin);
}

}  // namespace
}  // namespace yorvel
