// Detached workers: every piece of work runs exactly once, also when workers end at once.
#include "temel/is_parcacigi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "temel/sinyal.h"

namespace yorvel {
namespace {

TEST(AyrikBaslat, HerIsBirKezCalisir) {
  // Work that ends at once, started back to back, is what exposed a shared thread record.
  constexpr int kIs = 400;
  auto sayilar = std::make_shared<std::vector<std::atomic<int>>>(kIs);
  auto kalan = std::make_shared<std::atomic<int>>(kIs);
  auto hepsi = Sinyal::Yeni();
  for (int i = 0; i < kIs; ++i) {
    std::function<void()> is = [sayilar, kalan, hepsi, i] {
      ++(*sayilar)[static_cast<std::size_t>(i)];
      if (--*kalan == 0) hepsi->Ver();
    };
    ASSERT_TRUE(AyrikBaslat(is));
    EXPECT_FALSE(is) << "the work is taken over";
  }
  ASSERT_TRUE(hepsi->Bekle(std::chrono::seconds(30))) << "still waiting for " << kalan->load();
  for (int i = 0; i < kIs; ++i) EXPECT_EQ((*sayilar)[static_cast<std::size_t>(i)].load(), 1) << "work " << i;
}

}  // namespace
}  // namespace yorvel
