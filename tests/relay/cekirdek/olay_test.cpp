// The operator's event stream: order, a bounded buffer that tells readers what they missed, and
// waiting for what comes next.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "relay/cekirdek/olay.h"

namespace yorvel::relay::test {
namespace {

TEST(OlayGunluguTest, SiraSinirVeBekleme) {
  OlayGunlugu g(3);
  auto an = std::chrono::system_clock::from_time_t(0);
  for (int i = 0; i < 5; ++i) g.Ekle({"sonuc", "123456", "o1", "", R"({"tip":"kilit_ac"})", "ayse"}, an);
  auto okunan = g.Oku(0, std::chrono::milliseconds(0));
  const auto& hepsi = okunan.olaylar;
  ASSERT_EQ(hepsi.size(), 3u);  // the oldest two were dropped, and the reader is told
  EXPECT_EQ(okunan.kayip, 2u);
  EXPECT_EQ(g.Oku(1, std::chrono::milliseconds(0)).kayip, 1u);
  EXPECT_EQ(g.Oku(2, std::chrono::milliseconds(0)).kayip, 0u);
  EXPECT_EQ(hepsi[0].no, 3u);
  EXPECT_EQ(hepsi[2].json,
            R"({"no":5,"zaman":"1970-01-01T00:00:00Z","tur":"sonuc","kod":"123456","oturum":"o1","operator":"ayse",)"
            R"("mesaj":{"tip":"kilit_ac"}})");
  EXPECT_TRUE(g.Oku(5, std::chrono::milliseconds(10)).olaylar.empty());
  std::thread t([&] { g.Ekle({"kapat", "", "", "", "", ""}, an); });
  auto yeni = g.Oku(5, std::chrono::seconds(30)).olaylar;
  t.join();
  ASSERT_EQ(yeni.size(), 1u);
  EXPECT_EQ(yeni[0].no, 6u);
}

}  // namespace
}  // namespace yorvel::relay::test
