// The printers of "yazici_listesi" on Windows: EnumPrintersW (local printers and connections, level
// 1) and GetDefaultPrinterW of winspool.drv, resolved on first use. Every failure gives an empty list
// or an empty default name.
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "komut/yazici_listesi/yazici.h"
#include "platform/islev_windows.h"
#include "platform/metin_windows.h"

namespace yorvel::komut {
namespace {

using EnumPrintersWFn = BOOL(WINAPI*)(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
using GetDefaultPrinterWFn = BOOL(WINAPI*)(LPWSTR, LPDWORD);

constexpr DWORD kYerelVeBaglantilar = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;  // 6
constexpr DWORD kVarsayilanBoyut = 260;

Beklenen<std::vector<std::string>> wtYaziciAdlari() {
  const auto enumPrinters = platform::SistemIslevi<EnumPrintersWFn>(L"winspool.drv", "EnumPrintersW");
  if (!enumPrinters) return enumPrinters.hata();
  DWORD gereken = 0, sayi = 0;
  (*enumPrinters)(kYerelVeBaglantilar, nullptr, 1, nullptr, 0, &gereken, &sayi);
  if (gereken == 0) return std::vector<std::string>{};
  // ULONGLONG cells keep the records aligned.
  std::vector<ULONGLONG> tampon((gereken + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG));
  auto* bas = reinterpret_cast<BYTE*>(tampon.data());
  if (!(*enumPrinters)(kYerelVeBaglantilar, nullptr, 1, bas, gereken, &gereken, &sayi)) {
    return platform::SistemHatasi("komut: EnumPrintersW", GetLastError());
  }
  std::vector<std::string> adlar;
  const auto* kayitlar = reinterpret_cast<const PRINTER_INFO_1W*>(bas);
  for (DWORD i = 0; i < sayi; ++i) {
    if (kayitlar[i].pName != nullptr) adlar.push_back(platform::Dar(kayitlar[i].pName));
  }
  return adlar;
}

Beklenen<std::string> wtYaziciVarsayilan() {
  const auto getDefault =
      platform::SistemIslevi<GetDefaultPrinterWFn>(L"winspool.drv", "GetDefaultPrinterW");
  if (!getDefault) return getDefault.hata();
  wchar_t ad[kVarsayilanBoyut] = {};
  DWORD boyut = kVarsayilanBoyut;
  // No default printer, or a name longer than the buffer: none.
  if (!(*getDefault)(ad, &boyut)) return std::string();
  ad[kVarsayilanBoyut - 1] = L'\0';
  return platform::Dar(ad);
}

class WindowsYaziciOkuyucu final : public YaziciOkuyucu {
 public:
  YaziciOkumasi Oku() override {
    YaziciOkumasi okuma;
    okuma.adlar = wtYaziciAdlari();
    okuma.varsayilan = wtYaziciVarsayilan();
    return okuma;
  }
};

}  // namespace

std::shared_ptr<YaziciOkuyucu> YerelYaziciOkuyucu() { return std::make_shared<WindowsYaziciOkuyucu>(); }

}  // namespace yorvel::komut
