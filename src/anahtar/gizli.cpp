/*
 * Zeroes each byte through a volatile pointer so the stores cannot be optimised away; the string
 * and Baytlar overloads then clear the container, leaving it empty.
 */
#include "anahtar/gizli.h"

namespace yorvel::anahtar::ic {

void BellekSil(std::span<std::uint8_t> bellek) noexcept {
  volatile std::uint8_t* p = bellek.data();
  for (std::size_t i = 0; i < bellek.size(); ++i) p[i] = 0;
}

void BellekSil(std::string& metin) noexcept {
  volatile char* p = metin.data();
  for (std::size_t i = 0; i < metin.size(); ++i) p[i] = 0;
  metin.clear();
}

void BellekSil(Baytlar& baytlar) noexcept {
  BellekSil(std::span<std::uint8_t>(baytlar));
  baytlar.clear();
}

}  // namespace yorvel::anahtar::ic
