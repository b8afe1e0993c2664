// The Windows reader under the test prefix's HKLM, with keys and values that the test writes.
#include <gtest/gtest.h>

#include "kayit_defteri_fiksturu_windows.h"
#include "komut/bekleyen_yeniden_baslatma/yeniden_baslatma.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

using test::GeciciAnahtar;
using test::GeciciDeger;

constexpr wchar_t kOturum[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

std::string neden() {
  return *bekleyenYenidenBaslatma(*YerelYenidenBaslatmaOkuyucu(), test::KomutYap("bekleyen_yeniden_baslatma"))
              .Alanlar.at("neden")
              .Metin();
}

TEST(WindowsYenidenBaslatma, IsaretlerVeDosyaListeleri) {
  GeciciDeger ilk(HKEY_LOCAL_MACHINE, kOturum, L"PendingFileRenameOperations");
  GeciciDeger ikinci(HKEY_LOCAL_MACHINE, kOturum, L"PendingFileRenameOperations2");
  ilk.Sil();
  ikinci.Sil();
  EXPECT_EQ(neden(), "yok");

  // A list that holds only its terminator waits for nothing; one with an entry does.
  ilk.Koy(REG_MULTI_SZ, L"\0", 4);
  EXPECT_EQ(neden(), "yok");
  const wchar_t liste[] = L"\\??\\C:\\eski.dll\0\0";
  ikinci.Koy(REG_MULTI_SZ, liste, sizeof liste);
  EXPECT_EQ(neden(), "dosya_degisimi");

  {
    GeciciAnahtar bilesen(HKEY_LOCAL_MACHINE,
                          L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending");
    EXPECT_EQ(neden(), "bilesen");
    GeciciAnahtar guncelleme(
        HKEY_LOCAL_MACHINE,
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired");
    EXPECT_EQ(neden(), "guncelleme");
  }
  EXPECT_EQ(neden(), "dosya_degisimi");
}

TEST(WindowsYenidenBaslatma, HizliBaslatma) {
  GeciciDeger hiber(HKEY_LOCAL_MACHINE, std::wstring(kOturum) + L"\\Power", L"HiberbootEnabled");
  auto o = YerelYenidenBaslatmaOkuyucu();
  hiber.Dword(0);
  EXPECT_EQ(o->HizliBaslatma(), 0u);
  hiber.Dword(1);
  EXPECT_EQ(o->HizliBaslatma(), 1u);
  hiber.Metin(L"1");  // not a number: cannot be read
  EXPECT_EQ(o->HizliBaslatma(), std::nullopt);
  hiber.Sil();
  EXPECT_EQ(o->HizliBaslatma(), std::nullopt);
}

}  // namespace
}  // namespace yorvel::komut
