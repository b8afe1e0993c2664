// Raw readings of "kaynak_kullanimi" on Windows: GlobalMemoryStatusEx and GetSystemTimes (kernel32,
// looked up on first use), the Run keys and start-up folders, and the StartupApproved keys that
// turn entries off.
#include <windows.h>

#include <utility>

#include "komut/kaynak_kullanimi/kaynak.h"
#include "platform/islev_windows.h"
#include "platform/kayit_defteri_hak_windows.h"
#include "platform/metin_windows.h"
#include "platform/ortam_windows.h"

namespace yorvel::komut {
namespace {

// A registry location: a predefined root key and the path of a key below it.
struct wtKaynakAnahtari {
  HKEY kok;
  const char* yol;
};

// Keys whose value names are counted as start-up entries. Each key is read on its own, and one
// that cannot be opened is skipped.
const wtKaynakAnahtari kCalistirAnahtarlari[] = {
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"},
};

// Keys whose binary values say whether an entry is turned off. Their names go into one list, not
// matched back to the key or source they came from.
const wtKaynakAnahtari kOnayAnahtarlari[] = {
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run32"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run32"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder"},
};

// Lower-cased by Windows's own case table.
std::string wtKaynakKucuk(std::wstring ad) {
  // Lowers in place over exactly ad.size() wide characters. The string is taken by value, so the
  // caller's copy stays as it was.
  if (!ad.empty()) CharLowerBuffW(ad.data(), static_cast<DWORD>(ad.size()));
  return platform::Dar(ad);
}

// Goes through the wide form so narrow names are lowered by the same case table.
std::string wtKaynakKucuk(const std::string& ad) { return wtKaynakKucuk(platform::Genis(ad)); }

// The value names of a key opened for reading values; nothing when it cannot be opened or listed.
std::optional<std::pair<platform::AnahtarTutamak, std::vector<std::string>>> wtKaynakDegerAdlari(
    const wtKaynakAnahtari& k) {
  // Only value queries are asked. An open that fails and a key that is missing both give nothing.
  auto a = platform::KayitAcHak(k.kok, k.yol, KEY_QUERY_VALUE);
  if (!a || !*a) return std::nullopt;
  auto adlar = platform::KayitDegerAdlari((*a)->Al());
  if (!adlar) return std::nullopt;
  // The open handle travels with the names so each value can then be read through it.
  return std::make_pair(std::move(**a), std::move(*adlar));
}

std::vector<std::string> wtKaynakKapaliBaslangiclar() {
  std::vector<std::string> kapali;
  for (const auto& k : kOnayAnahtarlari) {
    const auto okunan = wtKaynakDegerAdlari(k);
    if (!okunan) continue;
    for (const auto& ad : okunan->second) {
      const auto d = platform::KayitDegerOku(okunan->first.Al(), ad);
      // A value is skipped when it cannot be read, is missing, is not REG_BINARY, or is not turned
      // off. For example, data starting with 0x03 is odd, so that entry stays counted.
      if (!d || !*d || (*d)->tur != REG_BINARY || !BaslangicOnayiKapali((*d)->veri)) continue;
      kapali.push_back(wtKaynakKucuk(ad));
    }
  }
  return kapali;
}

std::vector<std::wstring> wtKaynakBaslangicKlasorleri() {
  std::vector<std::wstring> klasorler;
  // The per-user folder comes first, then the all-users one. An unset variable drops its folder.
  for (const wchar_t* degisken : {L"APPDATA", L"ProgramData"}) {
    const std::wstring kok = platform::OrtamDegeriGenis(degisken);
    if (!kok.empty()) klasorler.push_back(kok + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
  }
  return klasorler;
}

// The names of the files (not folders) directly in `klasor`; nothing when it cannot be listed.
std::optional<std::vector<std::string>> wtKaynakKlasorDosyalari(const std::wstring& klasor) {
  WIN32_FIND_DATAW g{};
  // The "\\*" pattern lists everything directly inside the folder, and FindExInfoBasic leaves out
  // the short name.
  HANDLE h = FindFirstFileExW((klasor + L"\\*").c_str(), FindExInfoBasic, &g, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    // Any other error, such as a missing folder, gives nothing, so that folder does not count as
    // read.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>();  // an empty folder
    return std::nullopt;
  }
  std::vector<std::string> dosyalar;
  do {
    // The directory attribute test leaves out sub-folders, including "." and "..".
    if ((g.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) dosyalar.push_back(wtKaynakKucuk(std::wstring(g.cFileName)));
  } while (FindNextFileW(h, &g));
  FindClose(h);
  return dosyalar;
}

// Joins the two 32-bit halves into one 64-bit count. For example, high 1 and low 5 give
// 4294967301.
std::uint64_t wtKaynakSayi(const FILETIME& f) {
  return (std::uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime;
}

class WindowsKaynakOkuyucu final : public KaynakOkuyucu {
 public:
  Beklenen<BellekOkumasi> Bellek() override {
    using Islev = BOOL(WINAPI*)(LPMEMORYSTATUSEX);
    const auto f = platform::SistemIslevi<Islev>(L"kernel32.dll", "GlobalMemoryStatusEx");
    if (!f) return f.hata();
    MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;  // 64
    // GetLastError is read right after the failed call, before anything else can change it.
    if (!(*f)(&m)) return platform::SistemHatasi("komut: GlobalMemoryStatusEx", GetLastError());
    // The load is passed on as reported. Range checks are left to BellekDegerlendir.
    return BellekOkumasi{m.dwMemoryLoad, m.ullTotalPhys};
  }

  Beklenen<IslemciSureleri> Islemci() override {
    using Islev = BOOL(WINAPI*)(PFILETIME, PFILETIME, PFILETIME);
    const auto f = platform::SistemIslevi<Islev>(L"kernel32.dll", "GetSystemTimes");
    if (!f) return f.hata();
    FILETIME bos{}, cekirdek{}, kullanici{};
    if (!(*f)(&bos, &cekirdek, &kullanici)) return platform::SistemHatasi("komut: GetSystemTimes", GetLastError());
    return IslemciSureleri{wtKaynakSayi(bos), wtKaynakSayi(cekirdek), wtKaynakSayi(kullanici)};
  }

  // Gathers only the raw sources; trimming, skipping and leaving out turned-off names happen in
  // WindowsBaslangicSay. A key or folder that cannot be read adds no list, and when none was read
  // the count becomes an error.
  Beklenen<std::int64_t> BaslangicSayisi() override {
    WindowsBaslangicKaynaklari k;
    k.kapali = wtKaynakKapaliBaslangiclar();
    for (const auto& a : kCalistirAnahtarlari) {
      auto okunan = wtKaynakDegerAdlari(a);
      if (!okunan) continue;
      // Lower-cased so the names compare with the lower-cased turned-off names.
      for (auto& ad : okunan->second) ad = wtKaynakKucuk(ad);
      k.calistirAdlari.push_back(std::move(okunan->second));
    }
    for (const auto& klasor : wtKaynakBaslangicKlasorleri()) {
      if (auto dosyalar = wtKaynakKlasorDosyalari(klasor)) k.klasorDosyalari.push_back(std::move(*dosyalar));
    }
    return WindowsBaslangicSay(k);
  }
};

}  // namespace

std::shared_ptr<KaynakOkuyucu> YerelKaynakOkuyucu() { return std::make_shared<WindowsKaynakOkuyucu>(); }

}  // namespace yorvel::komut
