// This test process's environment variables, set the way the product reads them on each platform.
#pragma once

#include <string>

namespace yorvel::test {

void OrtamAyarla(const char* ad, const std::string& deger);
void OrtamSil(const char* ad);

}  // namespace yorvel::test
