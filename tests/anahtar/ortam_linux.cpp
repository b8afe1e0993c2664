#include <stdlib.h>

#include <cstdlib>
#include <sys/stat.h>

#include "ortam.h"

namespace yorvel::anahtar::test {

void OrtamAyarla(const char* ad, const std::string& deger) { ::setenv(ad, deger.c_str(), 1); }
void OrtamSil(const char* ad) { ::unsetenv(ad); }
bool AdliBoruOlustur(const std::string& yol) { return ::mkfifo(yol.c_str(), 0600) == 0; }
const bool kLinux = true;
bool OturumVeriYoluTesti() { return std::getenv("YORVEL_TEST_GIZLI_SERVIS") != nullptr; }

}  // namespace yorvel::anahtar::test
