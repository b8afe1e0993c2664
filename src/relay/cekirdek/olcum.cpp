/*
 * Files each storage write time into its bucket, keeping a running count and sum of seconds.
 */
#include "relay/cekirdek/olcum.h"

namespace yorvel::relay {

void SureDagilimi::Ekle(std::chrono::nanoseconds sure) {
  const double sn = std::chrono::duration<double>(sure).count();
  std::size_t i = 0;
  while (i < kDepoSureSinirlari.size() && sn > kDepoSureSinirlari[i]) ++i;
  ++kovalar[i];
  ++sayi;
  toplamSn += sn;
}

}  // namespace yorvel::relay
