// A numbered forward migration of the relay's schema, and the check both databases make before
// applying them: a database recorded at a version this program does not know was written by a
// newer relay and is refused.
#pragma once

#include <span>
#include <string>

#include "temel/hata.h"

namespace yorvel::relay {

struct Gocme {
  int surum;
  const char* sql;  // fixed statements of the program's own
};

inline Hata SurumTaninir(int mevcut, std::span<const Gocme> gocmeler) {
  const int bilinen = gocmeler.empty() ? 0 : gocmeler.back().surum;
  if (mevcut <= bilinen) return {};
  return Hata::Yeni("relay: veritabanının şema sürümü " + std::to_string(mevcut) + ", bu relay en çok " +
                    std::to_string(bilinen) + " sürümünü tanıyor (daha yeni bir relay yazmış)");
}

}  // namespace yorvel::relay
