// The Outlook keys, mail-link choice and cache folder of the test's Wine prefix, written by the
// test and removed again.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "komut/posta_istemci_tani/posta.h"
#include "ortak/gecici_dizin.h"

namespace yorvel::komut {
namespace {

// Creates the key under HKEY_CURRENT_USER on construction and removes it on destruction, so each
// key lasts only for the test's scope. RegDeleteTreeW clears the sub-keys and values, then
// RegDeleteKeyW removes the key itself.
struct GeciciAnahtar {
  std::wstring yol;
  explicit GeciciAnahtar(std::wstring y) : yol(std::move(y)) {
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, yol.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }
  ~GeciciAnahtar() { RegDeleteTreeW(HKEY_CURRENT_USER, yol.c_str()); RegDeleteKeyW(HKEY_CURRENT_USER, yol.c_str()); }
  void Metin(const wchar_t* ad, const std::wstring& deger) {
    // The size is given in bytes and includes the terminating null wide character, as REG_SZ
    // expects.
    RegSetKeyValueW(HKEY_CURRENT_USER, yol.c_str(), ad, REG_SZ, deger.c_str(),
                    static_cast<DWORD>((deger.size() + 1) * sizeof(wchar_t)));
  }
};

TEST(PostaIstemciTaniWindows, AnahtarlarVeKlasorler) {
  auto o = YerelPostaOkuyucu();
  const std::wstring appPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
  const std::wstring profil16 = L"Software\\Microsoft\\Office\\16.0\\Outlook\\Profiles";
  const std::wstring secim = L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\mailto\\UserChoice";
  {
    // Absent, not unreadable.
    const auto y = o->YeniOutlookAnahtari();
    EXPECT_FALSE(y.var);
    EXPECT_FALSE(y.okunamadi);
    const auto p = o->ProfilSayisi(0);
    EXPECT_EQ(p.sayi, 0u);
    EXPECT_FALSE(p.okunamadi);
    const auto m = o->MailtoIsleyicisi();
    EXPECT_EQ(m.metin, "");
    EXPECT_FALSE(m.okunamadi);
  }
  GeciciAnahtar olk(appPaths + L"olk.exe");
  GeciciAnahtar klasik(appPaths + L"OUTLOOK.EXE");
  GeciciAnahtar p1(profil16 + L"\\Outlook");
  GeciciAnahtar p2(profil16 + L"\\İkinci");
  // This key is nested under "İkinci". The expected count of 2 below shows that it adds nothing.
  GeciciAnahtar ucuncu(profil16 + L"\\İkinci\\alt");  // only direct sub-keys count
  GeciciAnahtar s(secim);
  EXPECT_TRUE(o->YeniOutlookAnahtari().var);
  EXPECT_TRUE(o->KlasikOutlook(2).var);
  EXPECT_EQ(o->ProfilSayisi(0).sayi, 2u);
  // The UserChoice key exists but has no ProgId value yet, so the handler text is empty.
  EXPECT_EQ(o->MailtoIsleyicisi().metin, "");  // the key without the value
  s.Metin(L"ProgId", L"Outlook.URL.mailto.15");
  EXPECT_EQ(o->MailtoIsleyicisi().metin, "Outlook.URL.mailto.15");

  // LOCALAPPDATA of a temporary folder.
  wchar_t eski[32768];
  // Keeps the caller's value for the restore at the end. 32768 wide characters is the largest
  // environment variable size, and the return value is 0 when the variable is unset.
  const DWORD eskiN = GetEnvironmentVariableW(L"LOCALAPPDATA", eski, 32768);
  const yorvel::test::GeciciDizin dizin("yorvel-posta");
  const std::filesystem::path kok = dizin.Yol();
  // "alt.ost" is a folder, so it adds no bytes to the total.
  std::filesystem::create_directories(kok / "Microsoft" / "Outlook" / "alt.ost");
  std::filesystem::create_directories(kok / "Packages" / "Microsoft.OutlookForWindows_8wekyb3d8bbwe");
  std::ofstream(kok / "Microsoft" / "Outlook" / "a.ost", std::ios::binary) << std::string(3 << 20, 'x');
  std::ofstream(kok / "Microsoft" / "Outlook" / "b.OST", std::ios::binary) << std::string(1 << 20, 'x');
  SetEnvironmentVariableW(L"LOCALAPPDATA", kok.wstring().c_str());
  EXPECT_TRUE(o->YeniOutlookKlasoru().var);
  const auto ost = o->OstToplamBayt();
  // Only a.ost (3 MiB) is counted: the upper-case b.OST and the folder are left out.
  EXPECT_EQ(ost.sayi, 3u << 20);
  EXPECT_FALSE(ost.okunamadi);
  // A LOCALAPPDATA that points to a missing folder gives absence for both probes, not a read
  // failure.
  std::filesystem::remove_all(kok);
  const auto yok = o->OstToplamBayt();
  EXPECT_FALSE(yok.okunamadi);
  EXPECT_FALSE(o->YeniOutlookKlasoru().okunamadi);
  SetEnvironmentVariableW(L"LOCALAPPDATA", L"");
  // An empty LOCALAPPDATA makes both the cache and the package folder unreadable.
  EXPECT_TRUE(o->OstToplamBayt().okunamadi);
  EXPECT_TRUE(o->YeniOutlookKlasoru().okunamadi);
  // Restores the saved value, or deletes the variable with nullptr when it was unset or did not
  // fit the buffer.
  SetEnvironmentVariableW(L"LOCALAPPDATA", eskiN > 0 && eskiN < 32768 ? eski : nullptr);
}

}  // namespace
}  // namespace yorvel::komut
