// The Windows reader on the test prefix's drives.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "komut/disk_durumu/disk.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

TEST(WindowsDisk, SabitSuruculerVeSistemSurucusu) {
  auto o = YerelDiskOkuyucu();
  const auto suruculer = o->SabitSurucular();
  ASSERT_FALSE(suruculer.empty());
  EXPECT_TRUE(std::is_sorted(suruculer.begin(), suruculer.end()));
  for (const auto& s : suruculer) {
    EXPECT_EQ(GetDriveTypeA((s + "\\").c_str()), static_cast<UINT>(DRIVE_FIXED)) << s;
  }
  ASSERT_NE(std::find(suruculer.begin(), suruculer.end(), "C:"), suruculer.end());

  wchar_t eski[64] = {};
  const DWORD eskiN = GetEnvironmentVariableW(L"SystemDrive", eski, 64);
  SetEnvironmentVariableW(L"SystemDrive", L"c:\\");
  EXPECT_TRUE(o->SistemSurucusu("C:"));
  SetEnvironmentVariableW(L"SystemDrive", nullptr);
  EXPECT_TRUE(o->SistemSurucusu("C:"));
  EXPECT_FALSE(o->SistemSurucusu("Z:"));

  ULARGE_INTEGER kullanilabilir{}, toplam{}, bos{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &kullanilabilir, &toplam, &bos));
  const auto sonuc = diskDurumu(*o, test::KomutYap("disk_durumu"));
  EXPECT_EQ(sonuc.Alanlar.at("sistem_toplam_gb"), static_cast<std::int64_t>(toplam.QuadPart >> 30));
  SetEnvironmentVariableW(L"SystemDrive", eskiN > 0 && eskiN < 64 ? eski : nullptr);
}

}  // namespace
}  // namespace yorvel::komut
