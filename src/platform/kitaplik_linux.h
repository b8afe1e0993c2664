// Shared libraries that the idle agent does not need (the journal, the printing system, the
// X11 screen): loaded with dlopen on first use and kept for the life of the process. A missing
// library or function is an error of that call only.
#pragma once

#include <initializer_list>

#include "temel/beklenen.h"

namespace yorvel::platform {

// The first of `adlar` (for example {"libcups.so.2"}) that loads.
Beklenen<void*> KitaplikYukle(std::initializer_list<const char*> adlar);
// The address of `ad` in a library of KitaplikYukle.
Beklenen<void*> KitaplikSembolu(void* kitaplik, const char* ad);

// The function `ad` with the signature F (a function pointer type).
template <class F>
Beklenen<F> KitaplikIslevi(void* kitaplik, const char* ad) {
  auto p = KitaplikSembolu(kitaplik, ad);
  if (!p) return p.hata();
  return reinterpret_cast<F>(*p);
}

}  // namespace yorvel::platform
