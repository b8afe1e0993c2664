#include <stdlib.h>

#include "ortam.h"

namespace yorvel::anahtar::test {

void OrtamAyarla(const char* ad, const std::string& deger) { ::setenv(ad, deger.c_str(), 1); }
void OrtamSil(const char* ad) { ::unsetenv(ad); }
const bool kLinux = true;

}  // namespace yorvel::anahtar::test
