#include "baglanti/gerileme.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace yorvel::baglanti {

void Gerileme::Buyut() {
  using std::chrono::nanoseconds;
  const nanoseconds n = std::min<nanoseconds>(2 * sure_, kTavan);
  double r = rastgele_();
  if (!(r >= 0.0 && r < 1.0)) r = 0.5;  // a source out of its range gets no say
  const double f = 1.0 + (0.4 * r - 0.2);
  const auto sonuc = nanoseconds(static_cast<std::int64_t>(std::trunc(static_cast<double>(n.count()) * f)));
  sure_ = std::max<nanoseconds>(sonuc, kIlk);
}

}  // namespace yorvel::baglanti
