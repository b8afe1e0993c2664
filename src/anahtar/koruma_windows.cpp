// Data protection on Windows: the user-scope data-protection API of crypt32, looked up by name on
// first use so that a missing library is an error of the call, not of the program's start.
#include <windows.h>
#include <wincrypt.h>

#include <mutex>

#include "anahtar/gizli.h"
#include "anahtar/koruma.h"
#include "anahtar/windows_yardim.h"

namespace yorvel::anahtar::ic {

namespace {

using KoruIslevi = BOOL(WINAPI*)(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                                 DWORD, DATA_BLOB*);
using CozIslevi = BOOL(WINAPI*)(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                                DWORD, DATA_BLOB*);

struct Crypt32 {
  KoruIslevi koru = nullptr;
  CozIslevi coz = nullptr;
  DWORD yuklemeHatasi = 0;
};

const Crypt32& crypt32() {
  static const Crypt32 c = [] {
    Crypt32 s;
    HMODULE m = LoadLibraryW(L"crypt32.dll");
    if (m == nullptr) {
      s.yuklemeHatasi = GetLastError();
      return s;
    }
    // The library stays loaded for the life of the process.
    s.koru = reinterpret_cast<KoruIslevi>(
        reinterpret_cast<void*>(GetProcAddress(m, "CryptProtectData")));
    s.coz = reinterpret_cast<CozIslevi>(
        reinterpret_cast<void*>(GetProcAddress(m, "CryptUnprotectData")));
    if (s.koru == nullptr || s.coz == nullptr) s.yuklemeHatasi = GetLastError();
    return s;
  }();
  return c;
}

const Hata& errBosSonuc() {
  static const Hata h = Hata::Yeni("anahtar: DPAPI boş sonuç");
  return h;
}

Beklenen<Baytlar> dpapi(BaytGorunum giris, bool koru) {
  const Crypt32& c = crypt32();
  if (koru ? c.koru == nullptr : c.coz == nullptr) {
    return SistemHatasi(koru ? "crypt32 CryptProtectData" : "crypt32 CryptUnprotectData",
                        c.yuklemeHatasi);
  }
  DATA_BLOB girdi{static_cast<DWORD>(giris.size()), const_cast<BYTE*>(giris.data())};
  DATA_BLOB cikti{0, nullptr};
  const BOOL tamam = koru ? c.koru(&girdi, nullptr, nullptr, nullptr, nullptr,
                                   CRYPTPROTECT_UI_FORBIDDEN, &cikti)
                          : c.coz(&girdi, nullptr, nullptr, nullptr, nullptr,
                                  CRYPTPROTECT_UI_FORBIDDEN, &cikti);
  const DWORD kod = tamam ? 0 : GetLastError();
  Beklenen<Baytlar> sonuc = Baytlar{};
  if (!tamam) {
    sonuc = SistemHatasi(koru ? "CryptProtectData" : "CryptUnprotectData", kod);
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
