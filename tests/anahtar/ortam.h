// Environment variables for the key store's test fixtures, set the way the product reads them.
#pragma once

#include <string>

namespace yorvel::anahtar::test {

void OrtamAyarla(const char* ad, const std::string& deger);
void OrtamSil(const char* ad);

// Linux: owner-only modes, symbolic links and the per-user master secret exist.
extern const bool kLinux;

}  // namespace yorvel::anahtar::test
