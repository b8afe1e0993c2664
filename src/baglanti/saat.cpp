/*
 * The real clock behind Saat: timed contexts and waits are handed to Baglam, and GercekSaat gives
 * every caller the same single instance.
 */
#include "baglanti/istemci.h"

namespace yorvel::baglanti {
namespace {

class gercekSaat final : public Saat {
 public:
  std::pair<BaglamPtr, IptalFn> Sureli(const BaglamPtr& ust, std::chrono::nanoseconds sure) override {
    return Baglam::Sureli(ust, std::chrono::duration_cast<Baglam::Sure>(sure));
  }
  bool Bekle(const BaglamPtr& baglam, std::chrono::nanoseconds sure) override {
    if (baglam->Bitti()) return false;
    // A zero or negative wait returns true at once, as long as the context has not ended.
    if (sure <= std::chrono::nanoseconds::zero()) return true;
    return !baglam->Bekle(std::chrono::duration_cast<Baglam::Sure>(sure));
  }
};

}  // namespace

SaatPtr GercekSaat() {
  // The function-local static is created once, on first call, even under concurrent callers.
  static const SaatPtr saat = std::make_shared<gercekSaat>();
  return saat;
}

}  // namespace yorvel::baglanti
