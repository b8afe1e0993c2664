/*
 * Checks the reconnect back-off: with a fixed jitter source the waits are exact, grow by doubling
 * up to a ceiling, and Sifirla brings them back to 1 s.
 */
#include "baglanti/gerileme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace yorvel::baglanti {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// Records the current wait before growing it, so the first entry is the wait before any growth.
std::vector<nanoseconds> sureler(Gerileme& g, int n) {
  std::vector<nanoseconds> v;
  for (int i = 0; i < n; ++i) {
    v.push_back(g.Sure());
    g.Buyut();
  }
  return v;
}

// Doubling up to the ceiling, the jitter's ends, a floor of 1 s, and a source out of its range.
TEST(Gerileme, BuyumeTitremeVeSinirlar) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* ad;
    double r;
    std::vector<nanoseconds> beklenen;
  } durumlar[] = {
      {"orta", 0.5, {1s, 2s, 4s, 8s, 16s, 30s, 30s}},
      {"en kisa", 0.0, {1s, 1600ms, 2560ms, 4096ms, 6553600us, 10485760us, 16777216us}},
      {"uzun", 0.75, {1s, 2200ms, 4840ms, 10648ms, 23425600us, 33s, 33s}},
      {"aralik disi", 1.0, {1s, 2s, 4s, 8s, 16s, 30s, 30s}},
      {"negatif", -0.1, {1s, 2s, 4s, 8s, 16s, 30s, 30s}},
      {"sayi degil", nan, {1s, 2s, 4s, 8s, 16s, 30s, 30s}},
  };
  // Rows follow a factor 0.8+0.4r on both the doubling and the 30 s ceiling: r=0.75 gives 1.1, so
  // 2.2 s, 4.84 s, then capped at 33 s; r=1.0, negative or NaN acts as 0.5.
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    Gerileme g([r = d.r] { return r; });
    EXPECT_EQ(sureler(g, 7), d.beklenen);
    g.Sifirla();
    EXPECT_EQ(g.Sure(), 1s);
  }
}

}  // namespace
}  // namespace yorvel::baglanti
