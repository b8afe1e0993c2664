// Raw readings of "posta_istemci_tani" on Windows: App Paths keys, profile keys, the mailto
// UserChoice, the new Outlook's package folder and the offline cache folder. Absent means Windows
// error 2 or 3 (wtPostaYok); every other failure is unreadable.
#include <windows.h>

#include "komut/posta_istemci_tani/posta.h"
#include "platform/kayit_defteri_hak_windows.h"
#include "platform/metin_windows.h"
#include "platform/ortam_windows.h"

namespace yorvel::komut {
namespace {

// A registry location: its root key and the path beneath it.
struct wtPostaAnahtari {
  HKEY kok;
  const char* yol;
};

// Indexed by `sira` 0..2 of KlasikOutlook, in the order the loop in postaIstemciTani tries them.
const wtPostaAnahtari kKlasikAnahtarlar[kKlasikOutlookAnahtari] = {
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE"},
};
const wtPostaAnahtari kYeniAnahtar = {HKEY_CURRENT_USER,
                                      "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\olk.exe"};
// Each profile key is counted on its own, and the caller keeps the largest count.
const wtPostaAnahtari kProfilAnahtarlari[kPostaProfilAnahtari] = {
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\16.0\\Outlook\\Profiles"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\15.0\\Outlook\\Profiles"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\14.0\\Outlook\\Profiles"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles"},
};
constexpr char kMailtoSecimi[] =
    "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\mailto\\UserChoice";

// Only these two codes count as absent; any other error makes a probe unreadable.
bool wtPostaYok(DWORD hata) { return hata == ERROR_FILE_NOT_FOUND || hata == ERROR_PATH_NOT_FOUND; }

// KayitAcHak's outer optional is empty on a read failure, and its inner one is empty when the key
// is absent.
PostaYoklama wtPostaAnahtarVar(const wtPostaAnahtari& k) {
  const auto a = platform::KayitAcHak(k.kok, k.yol, KEY_QUERY_VALUE);
  if (!a) return {false, true};
  return {a->has_value(), false};
}

PostaYoklama wtPostaYeniOutlookDizin() {
  const std::wstring kok = platform::OrtamDegeriGenis(L"LOCALAPPDATA");
  if (kok.empty()) return {false, true};
  // The attributes of the entry itself: a final link is not followed.
  const std::wstring yol = kok + L"\\Packages\\Microsoft.OutlookForWindows_8wekyb3d8bbwe";
  // Any attribute value counts as present, even when the entry is a file.
  if (GetFileAttributesW(yol.c_str()) != INVALID_FILE_ATTRIBUTES) return {true, false};
  return {false, !wtPostaYok(GetLastError())};
}

// Counts the subkeys: failing to open or to enumerate is unreadable, while a missing key is 0 and
// readable.
PostaSayi wtPostaAltAnahtarSayisi(const wtPostaAnahtari& k) {
  const auto a = platform::KayitAcHak(k.kok, k.yol, KEY_ENUMERATE_SUB_KEYS);
  if (!a) return {0, true};
  if (!*a) return {0, false};
  const auto adlar = platform::KayitAltAnahtarlar((*a)->Al());
  if (!adlar) return {0, true};
  return {adlar->size(), false};
}

// Each of the three steps (open the key, find the value, read it as text) keeps unreadable apart
// from absent.
PostaMetin wtPostaMailtoProgID() {
  const auto a = platform::KayitAcHak(HKEY_CURRENT_USER, kMailtoSecimi, KEY_QUERY_VALUE);
  if (!a) return {"", true};
  if (!*a) return {"", false};
  const auto d = platform::KayitDegerOku((*a)->Al(), "ProgId");
  if (!d) return {"", true};
  if (!*d) return {"", false};
  const auto metin = (*d)->Metin();
  if (!metin) return {"", true};  // a value of another type
  return {*metin, false};
}

PostaSayi wtPostaOstToplamBayt() {
  const std::wstring kok = platform::OrtamDegeriGenis(L"LOCALAPPDATA");
  if (kok.empty()) return {0, true};
  const std::wstring klasor = kok + L"\\Microsoft\\Outlook";
  // A missing folder reports 0 as absent, not unreadable.
  if (GetFileAttributesW(klasor.c_str()) == INVALID_FILE_ATTRIBUTES) return {0, !wtPostaYok(GetLastError())};
  // Every entry is listed and matched here: Windows's own "*.ost" would ignore case and match
  // short names.
  PostaSayi toplam;
  WIN32_FIND_DATAW g{};
  HANDLE h = FindFirstFileExW((klasor + L"\\*").c_str(), FindExInfoBasic, &g, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return toplam;  // listing errors only leave entries out
  do {
    // Folders are skipped, so a folder named "x.ost" adds nothing; the wide name is narrowed
    // before the suffix test.
    if ((g.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && OstDosyasiMi(platform::Dar(g.cFileName))) {
      // The two 32-bit halves form the size: high 1 and low 0 give 4,294,967,296 bytes.
      toplam.sayi += (std::uint64_t{g.nFileSizeHigh} << 32) | g.nFileSizeLow;
    }
  } while (FindNextFileW(h, &g));
  // Closed by hand; nothing between the search and here returns early.
  FindClose(h);
  return toplam;
}

class WindowsPostaOkuyucu final : public PostaOkuyucu {
 public:
  PostaYoklama KlasikOutlook(int sira) override {
    // An index out of range reads as absent and readable, the value-initialised result.
    if (sira < 0 || sira >= kKlasikOutlookAnahtari) return {};
    return wtPostaAnahtarVar(kKlasikAnahtarlar[sira]);
  }
  PostaYoklama YeniOutlookKlasoru() override { return wtPostaYeniOutlookDizin(); }
  PostaYoklama YeniOutlookAnahtari() override { return wtPostaAnahtarVar(kYeniAnahtar); }
  PostaSayi ProfilSayisi(int sira) override {
    if (sira < 0 || sira >= kPostaProfilAnahtari) return {};
    // Same range rule as KlasikOutlook, over the four profile keys.
    return wtPostaAltAnahtarSayisi(kProfilAnahtarlari[sira]);
  }
  PostaMetin MailtoIsleyicisi() override { return wtPostaMailtoProgID(); }
  PostaSayi OstToplamBayt() override { return wtPostaOstToplamBayt(); }
};

}  // namespace

std::shared_ptr<PostaOkuyucu> YerelPostaOkuyucu() { return std::make_shared<WindowsPostaOkuyucu>(); }

}  // namespace yorvel::komut
