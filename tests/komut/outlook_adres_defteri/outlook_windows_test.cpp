// The Windows walk on a folder tree that the test makes under a LOCALAPPDATA of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "komut/outlook_adres_defteri/outlook.h"
#include "ortak/gecici_dizin.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

// Points LOCALAPPDATA at a temporary folder for the test's life, and then restores the old value
// or deletes the variable.
struct YerelVeri {
  yorvel::test::GeciciDizin dizin{"yorvel-oab"};
  std::wstring kok = std::filesystem::path(dizin.Yol()).wstring();
  std::wstring eski;
  bool eskiVar = false;
  YerelVeri() {
    wchar_t tampon[MAX_PATH + 1];
    eskiVar = GetEnvironmentVariableW(L"LOCALAPPDATA", tampon, MAX_PATH + 1) > 0;
    if (eskiVar) eski = tampon;
    SetEnvironmentVariableW(L"LOCALAPPDATA", kok.c_str());
  }
  ~YerelVeri() {
    // Passing nullptr deletes the variable when it had not been set before.
    SetEnvironmentVariableW(L"LOCALAPPDATA", eskiVar ? eski.c_str() : nullptr);
  }
  // Creates an empty file under kok, since yol starts with a backslash. It sets the last-write
  // time back by saat hours, counted in 100 ns FILETIME ticks: hours × 3600 × 10'000'000.
  void dosya(const std::wstring& yol, int saat) {
    HANDLE h = CreateFileW((kok + yol).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME simdi;
    GetSystemTimeAsFileTime(&simdi);
    ULONGLONG t = (static_cast<ULONGLONG>(simdi.dwHighDateTime) << 32) | simdi.dwLowDateTime;
    t -= static_cast<ULONGLONG>(saat) * 3600ULL * 10'000'000ULL;
    const FILETIME f{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    // Only the last-write time is changed; the creation and access times are passed as nullptr.
    SetFileTime(h, nullptr, nullptr, &f);
    CloseHandle(h);
  }
};

TEST(WindowsOutlook, AgacGezilir) {
  YerelVeri v;
  const auto komut = test::KomutYap("outlook_adres_defteri");
  auto o = YerelOutlookOkuyucu();
  EXPECT_EQ(outlookAdresDefteri(*o, *GercekSaat(), komut).Alanlar, (protokol::Harita{{"oab_var", false}}));

  // The levels are created in order, parent first, since CreateDirectoryW makes one level per
  // call.
  for (const wchar_t* d : {L"\\Microsoft", L"\\Microsoft\\Outlook", L"\\Microsoft\\Outlook\\Offline Address Books",
                           L"\\Microsoft\\Outlook\\Offline Address Books\\3c1e"}) {
    CreateDirectoryW((v.kok + d).c_str(), nullptr);
  }
  EXPECT_EQ(outlookAdresDefteri(*o, *GercekSaat(), komut).Ozet, "Çevrimdışı adres defteri dizini bulundu");
  // 4 × 24 − 1 = 95 hours is 3 whole days; the 240-hour file is older and does not count, and the
  // upper-case .OAB is still matched.
  v.dosya(L"\\Microsoft\\Outlook\\Offline Address Books\\3c1e\\udetails.OAB", 4 * 24 - 1);
  v.dosya(L"\\Microsoft\\Outlook\\Offline Address Books\\3c1e\\ubrowse.oab", 10 * 24);
  EXPECT_EQ(outlookAdresDefteri(*o, *GercekSaat(), komut).Alanlar,
            (protokol::Harita{{"oab_var", true}, {"son_guncelleme_gun", 3}}));

  // With the variable removed the command is unsupported; the destructor sets it back afterwards.
  SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
  EXPECT_EQ(outlookAdresDefteri(*o, *GercekSaat(), komut).Hata, "desteklenmiyor");
}

}  // namespace
}  // namespace yorvel::komut
