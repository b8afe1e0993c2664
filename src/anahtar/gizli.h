// Wiping buffers that held a private key or a setup key, in a way the compiler cannot drop.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "temel/baytlar.h"

namespace yorvel::anahtar::ic {

void BellekSil(std::span<std::uint8_t> bellek) noexcept;
void BellekSil(std::string& metin) noexcept;
void BellekSil(Baytlar& baytlar) noexcept;

// Wipes a buffer when the scope ends, on every path out.
template <class T>
class Silici {
 public:
  explicit Silici(T& hedef) noexcept : hedef_(hedef) {}
  Silici(const Silici&) = delete;
  Silici& operator=(const Silici&) = delete;
  ~Silici() { BellekSil(hedef_); }

 private:
  T& hedef_;
};

}  // namespace yorvel::anahtar::ic
