/*
 * Linux side of the fixture's platform queries: mkfifo makes owner-only pipes, and an environment
 * variable marks the inner run.
 */
#include <stdlib.h>

#include <cstdlib>
#include <sys/stat.h>

#include "ortam.h"

namespace yorvel::anahtar::test {

bool AdliBoruOlustur(const std::string& yol) { return ::mkfifo(yol.c_str(), 0600) == 0; }
const bool kLinux = true;
bool OturumVeriYoluTesti() { return std::getenv("YORVEL_TEST_GIZLI_SERVIS") != nullptr; }

}  // namespace yorvel::anahtar::test
