// Whole reads, new files that never replace, and removal, on this platform's file system.
#include "platform/dosya.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"

namespace yorvel::platform {
namespace {

namespace fs = std::filesystem;

std::string oku(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(Dosya, OkumaSiniriVeEksikDosya) {
  const yorvel::test::GeciciDizin gecici("yorvel-dosya");
  const std::string yol = (fs::path(gecici.Yol()) / "veri").string();
  const std::string buyuk(40000, 'x');  // larger than one read
  std::ofstream(yol, std::ios::binary) << buyuk;

  auto tam = DosyaOku(yol, {.enCok = buyuk.size()});
  ASSERT_TAMAM(tam);
  EXPECT_EQ(*tam, buyuk);
  auto fazla = DosyaOku(yol, {.enCok = buyuk.size() - 1});
  ASSERT_FALSE(fazla);
  EXPECT_TRUE(fazla.hata().Iceriyor(ErrDosyaBuyuk())) << fazla.hata().Metin();

  const std::string yok = (fs::path(gecici.Yol()) / "yok").string();
  for (const auto& hata : {DosyaOku(yok).hata(), DosyaSil(yok)}) {
    EXPECT_TRUE(hata.Iceriyor(ErrDosyaYok())) << hata.Metin();
    EXPECT_NE(hata.Metin().find(yok), std::string::npos) << hata.Metin();
  }
  EXPECT_TAMAM(DosyaSil(yol));
  EXPECT_FALSE(fs::exists(yol));
}

// The first writer's file stays; the second learns the name is taken; no temporary is left.
TEST(Dosya, OlusturmaVarOlaniDegistirmez) {
  const yorvel::test::GeciciDizin gecici("yorvel-dosya");
  const std::string yol = (fs::path(gecici.Yol()) / "sir").string();
  ASSERT_TAMAM(DosyaOlustur(yol, "ilk"));
  const Hata ikinci = DosyaOlustur(yol, "ikinci");
  EXPECT_TRUE(ikinci.Iceriyor(ErrDosyaVar())) << ikinci.Metin();
  EXPECT_EQ(oku(yol), "ilk");
  int dosyalar = 0;
  for ([[maybe_unused]] const auto& g : fs::directory_iterator(gecici.Yol())) ++dosyalar;
  EXPECT_EQ(dosyalar, 1);
}

}  // namespace
}  // namespace yorvel::platform
