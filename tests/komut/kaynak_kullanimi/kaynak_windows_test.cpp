// Memory, processor times and start-up entries of the test's Wine prefix; the Run and
// StartupApproved values the test writes are removed again.
#include <windows.h>

#include <gtest/gtest.h>

#include "komut/kaynak_kullanimi/kaynak.h"

namespace yorvel::komut {
namespace {

// Writes one HKCU value when built, creating the key if needed, and deletes only that value when
// destroyed. The key itself is left in place.
struct GeciciDeger {
  std::wstring yol, ad;
  GeciciDeger(const wchar_t* y, const wchar_t* a, DWORD tur, const void* veri, DWORD boy) : yol(y), ad(a) {
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, y, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
    RegSetValueExW(h, a, 0, tur, static_cast<const BYTE*>(veri), boy);
    RegCloseKey(h);
  }
  ~GeciciDeger() { RegDeleteKeyValueW(HKEY_CURRENT_USER, yol.c_str(), ad.c_str()); }
};

constexpr wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kOnay[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

TEST(KaynakKullanimiWindows, BellekIslemciBaslangic) {
  auto o = YerelKaynakOkuyucu();
  const auto b = o->Bellek();
  ASSERT_TRUE(b) << b.hata().Metin();
  EXPECT_GT(b->toplamBayt, 0u);
  const auto i = o->Islemci();
  ASSERT_TRUE(i) << i.hata().Metin();
  EXPECT_GE(i->cekirdek, i->bos);

  const auto once = o->BaslangicSayisi();
  // A failed first count is taken as 0 entries already in the prefix.
  const std::int64_t onceSayi = once ? *once : 0;
  const wchar_t komut[] = L"C:\\x.exe";
  GeciciDeger a(kRun, L"YorvelTestGuncelleyici", REG_SZ, komut, sizeof komut);
  GeciciDeger b2(kRun, L" YorvelTestIkinci ", REG_SZ, komut, sizeof komut);
  const BYTE kapali[] = {0x02, 0, 0, 0};
  // This name differs from the Run name only in case and still disables it, so the reader matches
  // these names without regard to case. The name with spaces still counts, which gives +1.
  GeciciDeger k(kOnay, L"yorveltestguncelleyici", REG_BINARY, kapali, sizeof kapali);
  auto sonra = o->BaslangicSayisi();
  ASSERT_TRUE(sonra) << sonra.hata().Metin();
  EXPECT_EQ(*sonra - onceSayi, 1);  // only the second counts

  const BYTE acik[] = {0x03, 0, 0, 0};
  // Writes enabled data over the same value, so both Run entries now count.
  GeciciDeger k2(kOnay, L"yorveltestguncelleyici", REG_BINARY, acik, sizeof acik);
  sonra = o->BaslangicSayisi();
  ASSERT_TRUE(sonra);
  EXPECT_EQ(*sonra - onceSayi, 2);
}

}  // namespace
}  // namespace yorvel::komut
