/*
 * Reads an environment variable with std::getenv and copies its value, returning nothing when it
 * is unset.
 */
#include <cstdlib>

#include "platform/ortam.h"

namespace yorvel::platform {

std::optional<std::string> OrtamDegeri(const char* ad) {
  const char* deger = std::getenv(ad);
  if (deger == nullptr) return std::nullopt;
  return std::string(deger);
}

}  // namespace yorvel::platform
