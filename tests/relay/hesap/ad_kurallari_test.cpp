#include <gtest/gtest.h>

#include "ortak/hata_eslesme.h"
#include "relay/hesap/operator_deposu.h"

namespace yorvel::relay::hesap {
namespace {

// The display name goes before the request text the user reads, so nothing in it may hide or
// reorder what follows.
TEST(GorunenAd, OkunurAdlarGecerGizliIsaretlerReddedilir) {
  for (const char* iyi : {"", "Ayşe K.", "Müşteri Destek – 2", "محمد", "Иван"}) {
    EXPECT_TAMAM(GorunenAdGecerli(iyi)) << iyi;
  }
  const struct {
    std::string ad, beklenen;
  } kotuler[] = {
      {"a\tb", "denetim karakteri"},
      {"a\x7f", "denetim karakteri"},
      {"a\xc2\x85", "denetim karakteri"},                       // U+0085, a C1 control
      {"Ay\xe2\x80\xae" "eşA", "yön ya da biçim"},               // U+202E right-to-left override
      {"Ay\xe2\x81\xa6x\xe2\x81\xa9", "yön ya da biçim"},        // U+2066 isolate, U+2069 pop
      {"Ay\xe2\x80\x8f", "yön ya da biçim"},                     // U+200F right-to-left mark
      {"A\xe2\x80\x8b" "B", "yön ya da biçim"},                  // U+200B zero width space
      {"\xef\xbb\xbf" "A", "yön ya da biçim"},                   // U+FEFF
      {"\xd8\x9c" "A", "yön ya da biçim"},                       // U+061C Arabic letter mark
      {"\xff", "UTF-8"},
      {std::string(kEnUzunGorunenAd + 1, 'a'), "en çok"},
  };
  for (const auto& k : kotuler) {
    const Hata h = GorunenAdGecerli(k.ad);
    ASSERT_HATALI(h) << k.ad;
    EXPECT_NE(h.Metin().find(k.beklenen), std::string::npos) << h.Metin();
  }
}

}  // namespace
}  // namespace yorvel::relay::hesap
