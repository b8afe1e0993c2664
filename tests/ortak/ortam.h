// This test process's environment variables, set the way the product reads them on each platform.
#pragma once

#include <string>

namespace yorvel::test {

void OrtamAyarla(const char* ad, const std::string& deger);
void OrtamSil(const char* ad);
// Whether this Windows test program runs under Wine (never on Linux).
bool WineAltinda();

}  // namespace yorvel::test
