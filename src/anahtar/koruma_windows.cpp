// Data protection on Windows: the user-scope data-protection API of crypt32, looked up by name on
// first use so that a missing library is an error of the call, not of the program's start.
#include <windows.h>
#include <wincrypt.h>

#include <optional>

#include "anahtar/anahtar.h"
#include "anahtar/gizli.h"
#include "anahtar/koruma.h"
#include "platform/metin_windows.h"
#include "platform/islev_windows.h"

namespace yorvel::anahtar::ic {

namespace {

using KoruIslevi = BOOL(WINAPI*)(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                                 DWORD, DATA_BLOB*);
using CozIslevi = BOOL(WINAPI*)(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                                DWORD, DATA_BLOB*);

// Each looked up once; the library, loaded from the system folder only, stays loaded.
const Beklenen<KoruIslevi>& koruIslevi() {
  static const auto f = platform::SistemIslevi<KoruIslevi>(L"crypt32.dll", "CryptProtectData");
  return f;
}
const Beklenen<CozIslevi>& cozIslevi() {
  static const auto f = platform::SistemIslevi<CozIslevi>(L"crypt32.dll", "CryptUnprotectData");
  return f;
}

const Hata& errBosSonuc() {
  static const Hata h = Hata::Yeni("anahtar: DPAPI boş sonuç");
  return h;
}

Beklenen<Baytlar> dpapi(BaytGorunum giris, bool koru) {
  if (koru && !koruIslevi()) return koruIslevi().hata();
  if (!koru && !cozIslevi()) return cozIslevi().hata();
  DATA_BLOB girdi{static_cast<DWORD>(giris.size()), const_cast<BYTE*>(giris.data())};
  DATA_BLOB cikti{0, nullptr};
  const BOOL tamam = koru ? (*koruIslevi())(&girdi, nullptr, nullptr, nullptr, nullptr,
                                   CRYPTPROTECT_UI_FORBIDDEN, &cikti)
                          : (*cozIslevi())(&girdi, nullptr, nullptr, nullptr, nullptr,
                                  CRYPTPROTECT_UI_FORBIDDEN, &cikti);
  const DWORD kod = tamam ? 0 : GetLastError();
  Beklenen<Baytlar> sonuc = Baytlar{};
  if (!tamam) {
    sonuc = platform::SistemHatasi(koru ? "CryptProtectData" : "CryptUnprotectData", kod);
  } else if (cikti.pbData == nullptr) {
    sonuc = errBosSonuc();
  } else {
    sonuc = Baytlar(cikti.pbData, cikti.pbData + cikti.cbData);
  }
  if (cikti.pbData != nullptr) {
    // The unprotected output is the plain secret: wipe it before the system buffer goes back.
    if (!koru) BellekSil(std::span<std::uint8_t>(cikti.pbData, cikti.cbData));
    LocalFree(cikti.pbData);
  }
  return sonuc;
}

class WindowsKoruyucu final : public Koruyucu {
 public:
  // The files hold the data-protection output exactly, with no entropy: the role is not bound here.
  Beklenen<Baytlar> Koru(BaytGorunum duz, std::string_view) override { return dpapi(duz, true); }
  Beklenen<Baytlar> Coz(BaytGorunum blob, std::string_view) override { return dpapi(blob, false); }
};

}  // namespace

std::shared_ptr<Koruyucu> YerelKoruyucu() { return std::make_shared<WindowsKoruyucu>(); }

// The system's refusals do not tell a damaged blob from a passing failure reliably enough to
// replace a key on them.
bool KorumaAcilamaz(const Hata&) { return false; }

}  // namespace yorvel::anahtar::ic

namespace yorvel::anahtar {

// The data-protection API loads nothing that stays behind: no copy is needed.
std::optional<int> GizliOkuyucuKopyasi(int, char**) { return std::nullopt; }

}  // namespace yorvel::anahtar
