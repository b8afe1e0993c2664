// Raw readings of "proxy_hosts_tani" on Windows: the user's WinINet settings, the size of the
// machine's stored WinHTTP settings (contents not read), and the hosts file under the system's
// Windows directory. Both keys are opened only to query values.
#include <windows.h>

#include <string>

#include "komut/proxy_hosts_tani/proxy.h"
#include "platform/kayit_defteri_sorgu_windows.h"
#include "platform/metin_windows.h"

namespace yorvel::komut {
namespace {

// The user's browser settings are read under HKEY_CURRENT_USER. The WinHTTP value is read under
// the machine's key below.
constexpr char kTarayiciAnahtari[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kWinHttpAnahtari[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// This error is for a place that is absent, kept apart from one that could not be opened.
Hata wtProxyYok(std::string_view ne) { return Hata::Yeni("komut: " + std::string(ne) + " yok"); }

// A text value as stored; nothing when it is absent, unreadable or not a text.
std::optional<std::string> wtProxyMetin(HKEY anahtar, std::string_view ad) {
  // A read error and an absent value both give nothing, so callers cannot tell them apart. Metin()
  // decides whether the stored type is a text.
  const auto d = platform::KayitDegerOku(anahtar, ad);
  if (!d || !*d) return std::nullopt;
  return (*d)->Metin();
}

class WindowsProxyHosts final : public ProxyHostsOkuyucu {
 public:
  Beklenen<TarayiciVekilAyari> TarayiciVekili() override {
    // Opening has three outcomes. An error is passed on, an absent key becomes wtProxyYok, and
    // otherwise *a holds the handle for the rest of this method.
    auto a = platform::KayitSorguIcinAc(HKEY_CURRENT_USER, kTarayiciAnahtari);
    if (!a) return a.hata();
    if (!*a) return wtProxyYok("tarayıcı vekil ayarları");
    const HKEY h = (*a)->Al();
    TarayiciVekilAyari ayar;
    // A failed read stores its error in etkin, while the server and PAC are still read. An absent
    // value leaves etkin as the default empty optional.
    const auto etkin = platform::KayitDegerOku(h, "ProxyEnable");
    if (!etkin) {
      ayar.etkin = etkin.hata();
    } else if (*etkin) {
      // An integer of either width; another type cannot be read as one.
      std::optional<std::uint64_t> sayi = (*etkin)->Qword();
      // When both accessors give a value, the DWORD wins. A DWORD 1 gives etkin = 1.
      if (const auto d = (*etkin)->Dword()) sayi = *d;
      if (sayi) {
        ayar.etkin = sayi;
      } else {
        ayar.etkin = Hata::Yeni("komut: ProxyEnable bir sayı değil");
      }
    }
    ayar.sunucu = wtProxyMetin(h, "ProxyServer");
    ayar.pacAdresi = wtProxyMetin(h, "AutoConfigURL");
    return ayar;
  }

  Beklenen<std::optional<std::uint64_t>> WinHttpBoyu() override {
    auto a = platform::KayitSorguIcinAc(HKEY_LOCAL_MACHINE, kWinHttpAnahtari);
    if (!a) return a.hata();
    if (!*a) return wtProxyYok("WinHTTP ayarları");
    // Only the value's size is asked for; its bytes are never read.
    const auto boy = platform::KayitDegerBoyu((*a)->Al(), "WinHttpSettings");
    if (!boy) return boy.hata();
    if (!*boy) return std::optional<std::uint64_t>();
    return std::optional<std::uint64_t>(**boy);
  }

  Beklenen<HostsIcerigi> Hosts(std::size_t sinir) override {
    wchar_t dizin[MAX_PATH + 1];
    const UINT n = GetSystemWindowsDirectoryW(dizin, MAX_PATH + 1);
    // The call returns the length without the terminator, or the size it needs when the buffer is
    // too small. So a result above MAX_PATH means the path did not fit, and 0 means failure.
    if (n == 0 || n > MAX_PATH) return platform::SistemHatasi("komut: Windows dizini okunamadı", GetLastError());
    std::wstring yol(dizin, n);
    if (yol.find_first_not_of(L" \t") == std::wstring::npos) return wtProxyYok("Windows dizini");
    // A root such as "C:\" already ends in a backslash, so none is added twice.
    if (yol.back() != L'\\') yol += L'\\';
    yol += L"System32\\drivers\\etc\\hosts";

    WIN32_FILE_ATTRIBUTE_DATA bilgi{};
    // The size is taken before the file is opened, so dahaBuyuk reflects the file as it was at
    // that moment.
    if (!GetFileAttributesExW(yol.c_str(), GetFileExInfoStandard, &bilgi)) {
      return platform::SistemHatasi("komut: hosts dosyası okunamadı", GetLastError());
    }
    HostsIcerigi icerik;
    const std::uint64_t boy = (std::uint64_t{bilgi.nFileSizeHigh} << 32) | bilgi.nFileSizeLow;
    icerik.dahaBuyuk = boy > sinir;
    platform::DosyaTutamak dosya(CreateFileW(yol.c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!dosya) return platform::SistemHatasi("komut: hosts dosyası açılamadı", GetLastError());
    icerik.veri.resize(sinir);
    std::size_t okunan = 0;
    while (okunan < sinir) {
      DWORD n2 = 0;
      const auto istek = static_cast<DWORD>(sinir - okunan);
      if (!ReadFile(dosya.Al(), icerik.veri.data() + okunan, istek, &n2, nullptr)) {
        // A failed read keeps the bytes already read, and HostsTara then marks the scan partial.
        icerik.okumaHatasi = true;
        break;
      }
      // Success with zero bytes is the end of the file. A 1000-byte file stops after one read of
      // 1000 bytes and a second of 0.
      if (n2 == 0) break;
      okunan += n2;
    }
    icerik.veri.resize(okunan);
    return icerik;
  }
};

}  // namespace

std::shared_ptr<ProxyHostsOkuyucu> YerelProxyHostsOkuyucu() { return std::make_shared<WindowsProxyHosts>(); }

}  // namespace yorvel::komut
