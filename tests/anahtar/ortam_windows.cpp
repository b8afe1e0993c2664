/*
 * Windows side: no named pipes, not Linux, never the inner run.
 */
#include "ortam.h"

namespace yorvel::anahtar::test {

bool AdliBoruOlustur(const std::string&) { return false; }
const bool kLinux = false;
bool OturumVeriYoluTesti() { return false; }

}  // namespace yorvel::anahtar::test
