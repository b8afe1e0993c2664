#include <windows.h>

#include "ortam.h"

namespace yorvel::anahtar::test {

namespace {
std::wstring genis(const std::string& s) { return std::wstring(s.begin(), s.end()); }  // ASCII only
}  // namespace

void OrtamAyarla(const char* ad, const std::string& deger) {
  SetEnvironmentVariableW(genis(ad).c_str(), genis(deger).c_str());
}
void OrtamSil(const char* ad) { SetEnvironmentVariableW(genis(ad).c_str(), nullptr); }
bool AdliBoruOlustur(const std::string&) { return false; }
const bool kLinux = false;
bool OturumVeriYoluTesti() { return false; }

}  // namespace yorvel::anahtar::test
