/*
 * Checks registry reading on Windows, plus function lookup in system libraries and the text of
 * system errors. GeciciAnahtar creates a key under HKEY_CURRENT_USER and writes raw values of
 * several types. The tests read them back by path and name. Each value must be readable only
 * through the accessor of its own type, and a missing key or value must succeed with no value.
 */
#include "platform/kayit_defteri_windows.h"

#include <gtest/gtest.h>

#include "platform/islev_windows.h"
#include "platform/metin_windows.h"

namespace yorvel::platform {
namespace {

constexpr wchar_t kYol[] = L"Software\\YorvelTest\\Platform";

// A key of the test under HKEY_CURRENT_USER, removed again at the end.
struct GeciciAnahtar {
  HKEY h = nullptr;
  GeciciAnahtar() {
    RegCreateKeyExW(HKEY_CURRENT_USER, kYol, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
  }
  ~GeciciAnahtar() {
    RegCloseKey(h);
    // The handle is closed first, then the whole parent tree is deleted, so the next test starts
    // with no leftover values or subkeys.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\YorvelTest");
  }
  void Koy(const wchar_t* ad, DWORD tur, const void* veri, DWORD boy) {
    RegSetValueExW(h, ad, 0, tur, static_cast<const BYTE*>(veri), boy);
  }
};

TEST(Kayit, DegerlerTurlerineGoreOkunur) {
  GeciciAnahtar a;
  const wchar_t metin[] = L"Çalışan sürüm";
  a.Koy(L"metin", REG_SZ, metin, sizeof(metin));
  const DWORD d = 7;
  a.Koy(L"sayi", REG_DWORD, &d, sizeof(d));
  // Two strings each ending in a null, plus the literal's own terminator, give the double null
  // that ends a REG_MULTI_SZ list.
  const wchar_t coklu[] = L"bir\0iki\0";
  a.Koy(L"coklu", REG_MULTI_SZ, coklu, sizeof(coklu));
  // A null name sets the key's default value, which the empty name reads back. The 4 bytes are
  // L"v" and its null, at two bytes each.
  a.Koy(nullptr, REG_SZ, L"v", 4);

  const std::string yol = "Software\\YorvelTest\\Platform";
  auto m = KayitDegerOku(HKEY_CURRENT_USER, yol, "metin");
  ASSERT_TRUE(m && *m);
  EXPECT_EQ((*m)->Metin(), "Çalışan sürüm");
  EXPECT_EQ((*m)->Dword(), std::nullopt);
  auto s = KayitDegerOku(HKEY_CURRENT_USER, yol, "sayi");
  ASSERT_TRUE(s && *s);
  EXPECT_EQ((*s)->Dword(), 7u);
  EXPECT_EQ((*s)->Metin(), std::nullopt);
  auto c = KayitDegerOku(HKEY_CURRENT_USER, yol, "coklu");
  ASSERT_TRUE(c && *c);
  EXPECT_EQ((*c)->CokluMetin(), (std::vector<std::string>{"bir", "iki"}));
  auto v = KayitDegerOku(HKEY_CURRENT_USER, yol, "");
  ASSERT_TRUE(v && *v);
  EXPECT_EQ((*v)->Metin(), "v");

  auto anahtar = KayitAc(HKEY_CURRENT_USER, yol);
  ASSERT_TRUE(anahtar && *anahtar);
  auto adlar = KayitDegerAdlari((*anahtar)->Al());
  ASSERT_TRUE(adlar);
  // Four names: the three named values and the default one.
  EXPECT_EQ(adlar->size(), 4u);
}

TEST(Kayit, YokOlanAnahtarVeDegerHataDegildir) {
  GeciciAnahtar a;
  auto deger = KayitDegerOku(HKEY_CURRENT_USER, "Software\\YorvelTest\\Platform", "olmayan");
  ASSERT_TRUE(deger);
  EXPECT_FALSE(*deger);
  auto anahtar = KayitDegerOku(HKEY_CURRENT_USER, "Software\\YorvelTest\\Olmayan\\Alt", "x");
  ASSERT_TRUE(anahtar);
  EXPECT_FALSE(*anahtar);
  auto alt = KayitAc(HKEY_CURRENT_USER, "Software\\YorvelTest");
  ASSERT_TRUE(alt && *alt);
  auto altlar = KayitAltAnahtarlar((*alt)->Al());
  ASSERT_TRUE(altlar);
  EXPECT_EQ(*altlar, std::vector<std::string>{"Platform"});
}

TEST(SistemIslevi, SistemKlasorundenYuklenir) {
  using GetTickCount64Islev = ULONGLONG(WINAPI*)();
  auto tik = SistemIslevi<GetTickCount64Islev>(L"kernel32.dll", "GetTickCount64");
  ASSERT_TRUE(tik) << tik.hata().Metin();
  EXPECT_GT((*tik)(), 0u);
  // A library the process has not loaded yet.
  EXPECT_TRUE(SistemIslevi<void (*)()>(L"mpr.dll", "WNetGetConnectionW"));
  EXPECT_FALSE(SistemIslevi<void (*)()>(L"kernel32.dll", "YorvelOlmayanIslev"));
  EXPECT_FALSE(SistemKitapligi(L"yorvel-olmayan.dll"));
}

TEST(SistemHatasi, NumarasiVeIslemiTasir) {
  const Hata h = SistemHatasi("dosya açılamadı", ERROR_ACCESS_DENIED);
  // rfind from position 0 is a prefix test. ERROR_ACCESS_DENIED is 5, so its number shows as
  // "(5)".
  EXPECT_EQ(h.Metin().rfind("dosya açılamadı: ", 0), 0u);
  EXPECT_NE(h.Metin().find("(5)"), std::string::npos);
  EXPECT_EQ(Dar(Genis("ağ sürücüsü")), "ağ sürücüsü");
}

}  // namespace
}  // namespace yorvel::platform
