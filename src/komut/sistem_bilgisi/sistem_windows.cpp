// Raw readings of "sistem_bilgisi" on Windows. Functions outside the always-loaded core are looked
// up by name on first use; a missing one makes only its own reading unreadable.
#include <windows.h>

#include <string>
#include <vector>

#include "komut/sistem_bilgisi/sistem.h"
#include "platform/islev_windows.h"
#include "platform/metin_windows.h"
#include "platform/tutamak_windows.h"

namespace yorvel::komut {
namespace {

// A function of a system library, or null when it cannot be found (only its reading fails).
template <class Islev>
Islev islevBul(const wchar_t* kitaplik, const char* ad) {
  // A failed lookup becomes null, and each caller then reports ERROR_PROC_NOT_FOUND for its own
  // reading.
  auto f = platform::SistemIslevi<Islev>(kitaplik, ad);
  return f ? *f : nullptr;
}

Hata winHatasi(std::string_view ne, DWORD kod) {
  return Hata::Yeni("komut: " + std::string(ne) + " okunamadı: Windows hata kodu " +
                    std::to_string(kod));
}

std::string utf8(const wchar_t* s, int n) {
  // A length of 0 or less gives an empty text without calling the conversion.
  return n <= 0 ? std::string() : platform::Dar(std::wstring_view(s, static_cast<std::size_t>(n)));
}

class WindowsSistemOkuyucu final : public SistemOkuyucu {
 public:
  std::string Isletim() override { return "windows"; }

  Beklenen<std::string> Surum() override {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    // This is a function-local static, so the lookup runs once, on the first call. Its result,
    // null included, is kept for every later call.
    static const auto rtlGetVersion = islevBul<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
    if (rtlGetVersion == nullptr) return winHatasi("sürüm", ERROR_PROC_NOT_FOUND);
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;  // 284
    const LONG durum = rtlGetVersion(&v);
    // RtlGetVersion returns a status, and a non-zero one is passed on as the error code.
    if (durum != 0) return winHatasi("sürüm", static_cast<DWORD>(durum));
    return WindowsSurumMetni(v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber);
  }

  Beklenen<std::string> HostAdi() override {
    DWORD n = 0;
    // The first call, with a null buffer, only asks for the size including the terminator. Its
    // failure is expected and is ignored unless no size comes back.
    GetComputerNameExW(ComputerNamePhysicalDnsHostname, nullptr, &n);
    if (n == 0) return winHatasi("host adı", GetLastError());
    // The buffer has one slot more than the reported size. On success n is set to the length
    // without the terminator.
    std::vector<wchar_t> ad(n + 1);
    if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, ad.data(), &n)) {
      return winHatasi("host adı", GetLastError());
    }
    return utf8(ad.data(), static_cast<int>(n));
  }

  Beklenen<std::string> Kullanici() override {
    platform::Tutamak jeton;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, jeton.Adres())) {
      return winHatasi("kullanıcı", GetLastError());
    }
    DWORD boyut = 0;
    // The size query fails by design and fills boyut. A boyut of 0 still gets a one-byte buffer,
    // so the second call fails and that failure is reported.
    GetTokenInformation(jeton.Al(), TokenUser, nullptr, 0, &boyut);
    std::vector<unsigned char> tampon(boyut == 0 ? 1 : boyut);
    const BOOL tamam = GetTokenInformation(jeton.Al(), TokenUser, tampon.data(), boyut, &boyut);
    if (!tamam) return winHatasi("kullanıcı", GetLastError());
    const auto* kullanici = reinterpret_cast<const TOKEN_USER*>(tampon.data());
    // The buffers are fixed at 256 characters, so a longer name makes LookupAccountSidW fail and
    // the reading is reported unreadable.
    wchar_t ad[256], alan[256];
    DWORD adN = 256, alanN = 256;
    SID_NAME_USE tur;
    if (!LookupAccountSidW(nullptr, kullanici->User.Sid, ad, &adN, alan, &alanN, &tur)) {
      return winHatasi("kullanıcı", GetLastError());
    }
    return utf8(alan, static_cast<int>(alanN)) + "\\" + utf8(ad, static_cast<int>(adN));
  }

  Beklenen<std::chrono::milliseconds> AcikKalma() override {
    using GetTickCount64Fn = ULONGLONG(WINAPI*)();
    static const auto tik = islevBul<GetTickCount64Fn>(L"kernel32.dll", "GetTickCount64");
    if (tik == nullptr) return winHatasi("açık kalma süresi", ERROR_PROC_NOT_FOUND);
    return std::chrono::milliseconds(static_cast<std::int64_t>(tik()));
  }

  Beklenen<DiskAlani> SistemDiski() override {
    // "C:" is used when SystemDrive is unset or cannot be copied.
    std::wstring kok(L"C:");
    const DWORD gereken = GetEnvironmentVariableW(L"SystemDrive", nullptr, 0);
    // gereken counts the terminator, so a real value needs at least 2. A successful copy returns
    // the length without it, hence the check n < gereken.
    if (gereken > 1) {
      std::vector<wchar_t> surucu(gereken);
      const DWORD n = GetEnvironmentVariableW(L"SystemDrive", surucu.data(), gereken);
      if (n > 0 && n < gereken) kok.assign(surucu.data(), n);
    }
    // The root needs a trailing backslash: "C:" becomes "C:\".
    kok += L'\\';
    ULARGE_INTEGER toplam{}, bos{};
    // The caller's share is not asked for (null), so bos is the volume's total free bytes.
    if (!GetDiskFreeSpaceExW(kok.c_str(), nullptr, &toplam, &bos)) {
      return winHatasi("sistem diski", GetLastError());
    }
    return DiskAlani{toplam.QuadPart, bos.QuadPart};
  }
};

}  // namespace

std::shared_ptr<SistemOkuyucu> YerelSistemOkuyucu() {
  return std::make_shared<WindowsSistemOkuyucu>();
}

}  // namespace yorvel::komut
