/*
 * On Linux, setenv overwrites existing values, unsetenv removes them, and WineAltinda is always
 * false.
 */
#include <stdlib.h>

#include "ortak/ortam.h"

namespace yorvel::test {

void OrtamAyarla(const char* ad, const std::string& deger) { ::setenv(ad, deger.c_str(), 1); }
void OrtamSil(const char* ad) { ::unsetenv(ad); }
bool WineAltinda() { return false; }

}  // namespace yorvel::test
