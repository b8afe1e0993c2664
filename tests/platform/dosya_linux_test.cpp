/*
 * Tests the Linux file helpers: DosyaOku on a large proc file, a missing path, a folder, a link
 * and a FIFO; YolBirlestir and UstDizin on slashes and bare names; and XdgDizini choosing between
 * its variable and HOME. The XDG test changes process-wide variables and restores them at its end.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"
#include "ortak/ortam.h"
#include "platform/dosya.h"
#include "platform/ortam.h"
#include "platform/xdg_linux.h"

namespace yorvel::platform {
namespace {

namespace fs = std::filesystem;

TEST(DosyaOku, ButunDosyaVeHatalar) {
  // Larger than one read.
  const auto komut = DosyaOku("/proc/self/cmdline");
  ASSERT_TRUE(komut) << komut.hata().Metin();
  // The test program's own command line must include platform_test.
  EXPECT_NE(komut->find("platform_test"), std::string::npos);
  const auto yok = DosyaOku("/yorvel-olmayan/dosya");
  ASSERT_FALSE(yok);
  EXPECT_NE(yok.hata().Metin().find("/yorvel-olmayan/dosya"), std::string::npos);
  // A folder cannot be read as a file.
  EXPECT_FALSE(DosyaOku("/proc"));  // a folder
}

// Only a regular file: a link at the last component and a FIFO (which would block an open) are
// refused, while the plain read follows the link.
TEST(DosyaOku, YalnizDuzenliDosya) {
  const yorvel::test::GeciciDizin gecici("yorvel-dosya");
  const fs::path dizin = gecici.Yol();
  std::ofstream(dizin / "gercek") << "icerik";
  fs::create_symlink(dizin / "gercek", dizin / "baglanti");
  ASSERT_EQ(::mkfifo((dizin / "boru").c_str(), 0600), 0);

  // Without yalnizDuzenli the link is followed to its target.
  const auto izlenen = DosyaOku((dizin / "baglanti").string());
  ASSERT_TAMAM(izlenen);
  EXPECT_EQ(*izlenen, "icerik");
  const struct {
    const char* ad;
    const char* hata;
  } durumlar[] = {{"baglanti", "sembolik bağlantı"}, {"boru", "düzenli dosya değil"}};
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    // With yalnizDuzenli each case must fail with its own message.
    const auto okunan = DosyaOku((dizin / d.ad).string(), {.yalnizDuzenli = true});
    ASSERT_HATALI(okunan);
    EXPECT_NE(okunan.hata().Metin().find(d.hata), std::string::npos) << okunan.hata().Metin();
  }
  EXPECT_TAMAM(DosyaOku((dizin / "gercek").string(), {.yalnizDuzenli = true}));
}

TEST(Yol, BirlestirmeVeUstDizin) {
  EXPECT_EQ(YolBirlestir("/a/b", "c"), "/a/b/c");
  EXPECT_EQ(YolBirlestir("/a/b/", "c"), "/a/b/c");
  EXPECT_EQ(YolBirlestir("", "c"), "c");
  const struct {
    const char* yol;
    const char* ust;
  } durumlar[] = {{"/a/b/c", "/a/b"}, {"/a/b//c/", "/a/b"}, {"/a", "/"}, {"/", "/"}, {"ad", "."}};
  for (const auto& d : durumlar) EXPECT_EQ(UstDizin(d.yol), d.ust) << d.yol;
}

TEST(XdgDizini, DegiskenEvVeHata) {
  const struct {
    // nullopt means the variable is unset; an empty string means set but empty.
    std::optional<std::string> veri, ev;
    const char* beklenen;  // the folder, or the start of the error
    bool tamam;
  } durumlar[] = {
      {"/veri", "/ev", "/veri", true},
      {"goreli", "/ev", "/ev/.local/share", true},  // a relative value does not count
      {std::nullopt, "/ev/", "/ev/.local/share", true},
      {std::nullopt, "", "XDG_DATA_HOME ve HOME tanımsız", false},
      {std::nullopt, std::nullopt, "XDG_DATA_HOME ve HOME tanımsız", false},
  };
  const auto kur = [](const char* ad, const std::optional<std::string>& deger) {
    deger ? yorvel::test::OrtamAyarla(ad, *deger) : yorvel::test::OrtamSil(ad);
  };
  // Saved first because the environment is shared by the whole test process; the loop overwrites
  // both variables.
  const auto eskiVeri = OrtamDegeri("XDG_DATA_HOME");
  const auto eskiEv = OrtamDegeri("HOME");
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.beklenen);
    kur("XDG_DATA_HOME", d.veri);
    kur("HOME", d.ev);
    auto dizin = XdgDizini("XDG_DATA_HOME", ".local/share");
    // One column holds either the folder or the error text, so a case passes only if both the kind
    // of result and its text match.
    EXPECT_EQ(dizin.Tamam() ? *dizin : dizin.hata().Metin(), d.beklenen);
    EXPECT_EQ(dizin.Tamam(), d.tamam);
  }
  kur("XDG_DATA_HOME", eskiVeri);
  kur("HOME", eskiEv);
}

}  // namespace
}  // namespace yorvel::platform
