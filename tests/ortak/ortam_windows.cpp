#include <windows.h>

#include "ortak/ortam.h"
#include "platform/metin_windows.h"

namespace yorvel::test {

void OrtamAyarla(const char* ad, const std::string& deger) {
  SetEnvironmentVariableW(platform::Genis(ad).c_str(), platform::Genis(deger).c_str());
}
void OrtamSil(const char* ad) { SetEnvironmentVariableW(platform::Genis(ad).c_str(), nullptr); }
// ntdll is in every process; Wine's has a function of its own.
bool WineAltinda() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

}  // namespace yorvel::test
