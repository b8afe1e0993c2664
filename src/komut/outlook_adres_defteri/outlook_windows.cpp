// The walk of "outlook_adres_defteri" on Windows: LOCALAPPDATA from the environment, the folders
// listed with FindFirstFileExW; reparse points (links, junctions) are never entered.
#include <windows.h>

#include <memory>
#include <vector>

#include "komut/outlook_adres_defteri/outlook.h"
#include "platform/metin_windows.h"
#include "platform/ortam_windows.h"

namespace yorvel::komut {
namespace {

// Deleter for the std::unique_ptr<void, AramaKapat> below: a HANDLE is a void pointer, so the
// search handle is closed when the listing returns.
struct AramaKapat {
  void operator()(HANDLE h) const { FindClose(h); }
};

// Turns a FILETIME into system_clock time. For example, 116,444,736,000,000,000 ticks give exactly
// the Unix epoch, and earlier times give negative durations.
std::chrono::system_clock::time_point wtOutlookZaman(const FILETIME& f) {
  // 100-nanosecond ticks since 1601-01-01; 11,644,473,600 s lie between 1601 and 1970.
  const auto tik = (static_cast<std::int64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  using Tik = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  // duration_cast truncates toward zero whatever is finer than the clock's own period.
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      Tik(tik) - std::chrono::seconds(11'644'473'600)));
}

// The entries of one folder, in the order of the file system; nothing when it cannot be listed.
std::optional<std::vector<DizinGirdisi>> wtOutlookKlasor(const std::string& yol) {
  WIN32_FIND_DATAW v{};
  // FindExInfoBasic leaves the short name unfilled, and the "\\*" pattern lists every entry, so
  // the caller sees all names.
  const HANDLE h = FindFirstFileExW(platform::Genis(yol + "\\*").c_str(), FindExInfoBasic, &v,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // A folder that cannot be opened gives nullopt, which the caller can tell apart from an empty
  // vector.
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  // The handle is owned only after the check, so INVALID_HANDLE_VALUE never reaches FindClose.
  std::unique_ptr<void, AramaKapat> arama(h);
  std::vector<DizinGirdisi> girdiler;
  // do-while, because FindFirstFileExW has already filled `v` with the first entry.
  do {
    const std::wstring_view ad = v.cFileName;
    // In a do-while, continue goes to the condition, so the next entry is still fetched.
    if (ad == L"." || ad == L"..") continue;
    // A junction has both bits set and is therefore listed as a non-folder.
    const bool dizin = (v.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                       (v.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    const std::string dar = platform::Dar(ad);
    girdiler.push_back({yol + "\\" + dar, dar, dizin});
  } while (FindNextFileW(h, &v));
  return girdiler;
}

class WindowsOutlook final : public OutlookOkuyucu {
 public:
  std::optional<std::string> AramaKoku() override {
    auto deger = platform::OrtamDegeri(L"LOCALAPPDATA");
    if (!deger || deger->empty()) return std::nullopt;
    // A separator is added only when one is missing: "C:\L" and "C:\L\" both give
    // "C:\L\Microsoft\Outlook".
    if (deger->back() != '\\' && deger->back() != '/') *deger += '\\';
    return *deger + "Microsoft\\Outlook";
  }

  std::optional<std::vector<DizinGirdisi>> Listele(const std::string& klasor) override {
    return wtOutlookKlasor(klasor);
  }

  Beklenen<std::chrono::system_clock::time_point> DegisimZamani(const std::string& yol) override {
    WIN32_FILE_ATTRIBUTE_DATA v{};
    if (!GetFileAttributesExW(platform::Genis(yol).c_str(), GetFileExInfoStandard, &v)) {
      // GetLastError is read straight after the failed call, before another call can overwrite it.
      return platform::SistemHatasi("komut: dosya bilgisi okunamadı", GetLastError());
    }
    return wtOutlookZaman(v.ftLastWriteTime);
  }
};

}  // namespace

std::shared_ptr<OutlookOkuyucu> YerelOutlookOkuyucu() { return std::make_shared<WindowsOutlook>(); }

}  // namespace yorvel::komut
