// The uninstall keys of the test's Wine prefix, with entries the test writes and removes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "komut/kurulu_programlar/kurulu.h"

namespace yorvel::komut {
namespace {

// Relative path of the uninstall keys, ending in a backslash so that an entry name can be appended
// directly; the same path is used under each root key.
constexpr wchar_t kKaynak[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Creates an uninstall entry under the given root when constructed and removes it when destroyed,
// so the entries are cleaned up even when an ASSERT ends the test early.
struct GeciciProgram {
  HKEY kok;
  std::wstring yol;
  HKEY h = nullptr;
  GeciciProgram(HKEY k, const wchar_t* ad) : kok(k), yol(std::wstring(kKaynak) + ad) {
    EXPECT_EQ(RegCreateKeyExW(kok, yol.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
  }
  // The handle is closed before the key is deleted; the results of the deletions are ignored.
  ~GeciciProgram() {
    RegCloseKey(h);
    RegDeleteTreeW(kok, yol.c_str());
    RegDeleteKeyW(kok, yol.c_str());
  }
  // Writes a REG_SZ value whose size includes the terminating null: " 1.2.3 " is 7 characters, so
  // 8 × 2 = 16 bytes.
  void Metin(const wchar_t* ad, const std::wstring& deger) {
    RegSetValueExW(h, ad, 0, REG_SZ, reinterpret_cast<const BYTE*>(deger.c_str()),
                   static_cast<DWORD>((deger.size() + 1) * sizeof(wchar_t)));
  }
  // REG_DWORD takes 4 bytes; Sayi64 below writes the 8-byte REG_QWORD form.
  void Sayi(const wchar_t* ad, DWORD d) { RegSetValueExW(h, ad, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), 4); }
  void Sayi64(const wchar_t* ad, ULONGLONG d) {
    RegSetValueExW(h, ad, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&d), 8);
  }
};

TEST(KuruluProgramlarWindows, KaldirmaAnahtarlari) {
  GeciciProgram makine(HKEY_LOCAL_MACHINE, L"YorvelTestMakine");
  makine.Metin(L"DisplayName", L"  Yorvel Test Ürün ");
  makine.Metin(L"DisplayVersion", L" 1.2.3 ");
  GeciciProgram bilesen(HKEY_LOCAL_MACHINE, L"YorvelTestBilesen");
  bilesen.Metin(L"DisplayName", L"Yorvel Test Bileşen");
  // An integer SystemComponent of 1, here stored as a QWORD, is expected to mark the entry hidden.
  bilesen.Sayi64(L"SystemComponent", 1);
  GeciciProgram metinBilesen(HKEY_CURRENT_USER, L"YorvelTestMetinBilesen");
  metinBilesen.Metin(L"DisplayName", L"Yorvel Test Metin");
  metinBilesen.Metin(L"SystemComponent", L"1");  // not an integer: does not hide
  // An empty ParentKeyName leaves the entry visible, while the non-empty one on guncelleme hides
  // it.
  metinBilesen.Metin(L"ParentKeyName", L"");
  GeciciProgram guncelleme(HKEY_CURRENT_USER, L"YorvelTestGuncelleme");
  guncelleme.Metin(L"DisplayName", L"Yorvel Test Güncelleme");
  guncelleme.Metin(L"ParentKeyName", L"YorvelTestMakine");
  GeciciProgram kullanici(HKEY_CURRENT_USER, L"YorvelTestKullanici");
  kullanici.Metin(L"DisplayName", L"Yorvel Test Ürün");  // the machine's entry came first
  kullanici.Metin(L"DisplayVersion", L"9");
  kullanici.Sayi(L"SystemComponent", 0);

  // Only entries whose konum starts with the test prefix are kept; rfind at position 0 checks just
  // the prefix.
  auto o = YerelKuruluProgramOkuyucu();
  std::vector<ProgramAdayi> bizim;
  for (auto& a : o->Adaylar()) {
    if (a.konum.rfind("YorvelTest", 0) == 0) bizim.push_back(std::move(a));
  }
  // Hidden entries are still listed and only flagged, so all five appear.
  ASSERT_EQ(bizim.size(), 5u);
  // The machine's source comes before the user's.
  EXPECT_EQ(bizim[0].kaynak, 0);
  EXPECT_EQ(bizim.back().kaynak, 2);
  // Returns a copy of the first candidate with the given konum.
  auto bul = [&](const std::string& konum) {
    return *std::find_if(bizim.begin(), bizim.end(), [&](const ProgramAdayi& a) { return a.konum == konum; });
  };
  EXPECT_EQ(bul("YorvelTestMakine").ad, "  Yorvel Test Ürün ");
  EXPECT_FALSE(bul("YorvelTestMakine").gizli);
  EXPECT_TRUE(bul("YorvelTestBilesen").gizli);
  EXPECT_FALSE(bul("YorvelTestMetinBilesen").gizli);
  EXPECT_TRUE(bul("YorvelTestGuncelleme").gizli);
  EXPECT_FALSE(bul("YorvelTestKullanici").gizli);
  // Versions come back in the order of the candidates given, with their spaces kept; an entry
  // without DisplayVersion gives an empty string.
  EXPECT_EQ(o->Surumler({bul("YorvelTestMakine"), bul("YorvelTestMetinBilesen")}),
            (std::vector<std::string>{" 1.2.3 ", ""}));

  // The name appears in the summary because a text SystemComponent does not hide its entry.
  const auto s = kuruluProgramlar(*o, protokol::Komut{});
  EXPECT_TRUE(s.Ok);
  EXPECT_NE(s.Ozet.find("Yorvel Test Metin"), std::string::npos) << s.Ozet;
}

}  // namespace
}  // namespace yorvel::komut
