// The Windows reader under the test prefix's registry, with values that the test writes, and the
// prefix's own hosts file.
#include <gtest/gtest.h>

#include "kayit_defteri_fiksturu_windows.h"
#include "komut/proxy_hosts_tani/proxy.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

using test::GeciciDeger;

// Browser proxy values are read from this key under HKEY_CURRENT_USER.
constexpr wchar_t kTarayici[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// The WinHTTP setting is read from this key under HKEY_LOCAL_MACHINE.
constexpr wchar_t kWinHttp[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// Runs the command with no target through the real local reader, so only the registry values each
// test sets vary.
protokol::Harita alanlar() {
  return proxyHostsTani(*YerelProxyHostsOkuyucu(), test::KomutYap("proxy_hosts_tani")).Alanlar;
}

TEST(WindowsProxyHosts, TarayiciVekili) {
  GeciciDeger etkin(HKEY_CURRENT_USER, kTarayici, L"ProxyEnable");
  GeciciDeger sunucu(HKEY_CURRENT_USER, kTarayici, L"ProxyServer");
  GeciciDeger pac(HKEY_CURRENT_USER, kTarayici, L"AutoConfigURL");
  etkin.Sil();
  sunucu.Sil();
  // A PAC value of spaces only counts as not set, the same as a deleted one.
  pac.Metin(L"  ");
  auto a = alanlar();
  EXPECT_EQ(a.at("proxy_durum"), "kapali");
  EXPECT_EQ(a.at("proxy_tanimli"), false);
  EXPECT_EQ(a.at("pac_var"), false);

  etkin.Dword(1);
  sunucu.Metin(L"vekil.example:8080");
  pac.Metin(L"http://wpad/wpad.dat");
  a = alanlar();
  EXPECT_EQ(a.at("proxy_acik"), true);
  EXPECT_EQ(a.at("proxy_durum"), "acik");
  EXPECT_EQ(a.at("proxy_tanimli"), true);
  EXPECT_EQ(a.at("pac_var"), true);

  // ProxyEnable is only understood as a DWORD. A string value of the same name makes the state
  // unknown, and writing DWORD 0 again turns it back to kapali.
  etkin.Metin(L"1");  // another type: the state is unknown
  EXPECT_EQ(alanlar().at("proxy_durum"), "bilinmiyor");
  etkin.Dword(0);
  EXPECT_EQ(alanlar().at("proxy_durum"), "kapali");
}

TEST(WindowsProxyHosts, WinHttpBoyu) {
  GeciciDeger ayar(HKEY_LOCAL_MACHINE, kWinHttp, L"WinHttpSettings");
  // Only the first byte is non-zero, and the two writes differ only in length, so 12 versus 13
  // bytes alone decides yok versus var.
  const BYTE veri[13] = {0x18};
  ayar.Koy(REG_BINARY, veri, 12);
  auto a = alanlar();
  EXPECT_EQ(a.at("winhttp_durum"), "yok");
  EXPECT_EQ(a.at("winhttp_bayt"), 12);
  ayar.Koy(REG_BINARY, veri, 13);
  a = alanlar();
  EXPECT_EQ(a.at("winhttp_durum"), "var");
  EXPECT_EQ(a.at("winhttp_proxy_var"), true);
  // A deleted value is not an error: it reads as yok with 0 bytes, not bilinmiyor.
  ayar.Sil();
  a = alanlar();
  EXPECT_EQ(a.at("winhttp_durum"), "yok");
  EXPECT_EQ(a.at("winhttp_bayt"), 0);
}

TEST(WindowsProxyHosts, HostsWindowsDizininde) {
  wchar_t dizin[MAX_PATH];
  const UINT n = GetSystemWindowsDirectoryW(dizin, MAX_PATH);
  ASSERT_GT(n, 0u);
  // n is the number of characters written, so the path is built from exactly that many.
  const std::wstring yol = std::wstring(dizin, n) + L"\\System32\\drivers\\etc\\hosts";
  const bool var = GetFileAttributesW(yol.c_str()) != INVALID_FILE_ATTRIBUTES;
  const auto hosts = YerelProxyHostsOkuyucu()->Hosts(kHostsBaytSiniri);
  // The reader must succeed exactly when the hosts file exists under the system Windows directory,
  // and a successful read must carry no read error.
  EXPECT_EQ(hosts.Tamam(), var);
  if (hosts) {
    EXPECT_FALSE(hosts->okumaHatasi);
  }
}

}  // namespace
}  // namespace yorvel::komut
