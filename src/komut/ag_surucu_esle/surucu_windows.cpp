// Drive mappings through mpr.dll, loaded from the system folder on first use. No credentials are
// ever passed: Windows uses the signed-in user's or those it has stored for the server.
#include <windows.h>
#include <winnetwk.h>

#include "komut/ag_surucu_esle/surucu.h"
#include "platform/islev_windows.h"
#include "platform/metin_windows.h"

namespace yorvel::komut {
namespace {

using WNetGetConnectionWFn = DWORD(WINAPI*)(LPCWSTR, LPWSTR, LPDWORD);
using WNetAddConnection2WFn = DWORD(WINAPI*)(LPNETRESOURCEW, LPCWSTR, LPCWSTR, DWORD);

constexpr DWORD kUzakAdBoyu = 1024;

class WindowsSurucu final : public SurucuServisi {
 public:
  std::optional<std::string> MevcutBaglanti(const std::string& yerelAd) override {
    auto islev = platform::SistemIslevi<WNetGetConnectionWFn>(L"mpr.dll", "WNetGetConnectionW");
    if (!islev) return std::nullopt;
    const std::wstring yerel = platform::Genis(yerelAd);
    wchar_t uzak[kUzakAdBoyu] = {};
    DWORD boy = kUzakAdBoyu;
    // Only NO_ERROR is a live connection; a remembered but unavailable one counts as free.
    if ((*islev)(yerel.c_str(), uzak, &boy) != NO_ERROR) return std::nullopt;
    uzak[kUzakAdBoyu - 1] = L'\0';
    return platform::Dar(uzak);
  }

  std::uint32_t Bagla(const std::string& yerelAd, const std::string& uzakAd, bool kalici) override {
    auto islev = platform::SistemIslevi<WNetAddConnection2WFn>(L"mpr.dll", "WNetAddConnection2W");
    if (!islev) return ERROR_PROC_NOT_FOUND;
    std::wstring yerel = platform::Genis(yerelAd), uzak = platform::Genis(uzakAd);
    NETRESOURCEW kaynak{};
    kaynak.dwScope = 0;
    kaynak.dwType = RESOURCETYPE_DISK;
    kaynak.dwDisplayType = 0;
    kaynak.dwUsage = 0;
    kaynak.lpLocalName = yerel.data();
    kaynak.lpRemoteName = uzak.data();
    kaynak.lpComment = nullptr;
    kaynak.lpProvider = nullptr;
    return (*islev)(&kaynak, nullptr, nullptr, kalici ? CONNECT_UPDATE_PROFILE : 0);
  }
};

}  // namespace

std::shared_ptr<SurucuServisi> YerelSurucuServisi() { return std::make_shared<WindowsSurucu>(); }

}  // namespace yorvel::komut
