/*
 * Tests DosyaDegistir, which writes a file's new content under a temporary name beside it and then
 * puts that in the target's place, each test in a fresh temporary folder. Success is checked with
 * the content given whole and written in parts through a callback, and failure at each step,
 * asserting that no temporary remains and the old target is kept.
 */
#include "platform/dosya_degistir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ortak/gecici_dizin.h"

namespace yorvel::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder; Oku reads a whole file in binary mode.
class DosyaDegistirTest : public ::testing::Test {
 protected:
  std::string Yol(const std::string& ad) const { return dizin_.Yol(ad); }
  static std::string Oku(const std::string& yol) {
    std::ifstream f(yol, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  yorvel::test::GeciciDizin dizin_{"yorvel-degistir"};
};

TEST_F(DosyaDegistirTest, EskisininYerineYenisiVeGeciciKalmaz) {
  const std::string yol = Yol("durum");
  // A temporary left by an earlier write already exists; the call must replace it rather than
  // fail.
  std::ofstream(Yol("durum.yeni")) << "kesilen bir yazmadan kalan";
  std::ofstream(yol) << "eski";
  ASSERT_FALSE(DosyaDegistir(yol, "yeni içerik", {.kip = 0600}));
  EXPECT_EQ(Oku(yol), "yeni içerik");
  EXPECT_FALSE(fs::exists(Yol("durum.yeni")));

  // Written in parts, under another temporary name.
  ASSERT_FALSE(DosyaDegistir(yol, {.kip = 0644, .geciciSonEk = ".tmp"}, [](const DosyayaEkle& ekle) {
    // Each part is appended in turn; the first error returned stops the write.
    if (Hata h = ekle("bir ")) return h;
    return ekle("iki");
  }));
  EXPECT_EQ(Oku(yol), "bir iki");
  EXPECT_FALSE(fs::exists(Yol("durum.tmp")));
}

TEST_F(DosyaDegistirTest, HataGeciciyiSilerHedefeDokunmaz) {
  // A folder in the target's place cannot be renamed over.
  fs::create_directories(Yol("klasor/dolu"));
  std::ofstream(Yol("dosya")) << "eski";
  const struct {
    const char* ad;
    bool yazarkenHata;
    DegistirmeAdimi adim;
    const char* metin;
  } durumlar[] = {
      {"dosya", true, DegistirmeAdimi::yazma, "kaynak okunamadı"},
      {"klasor", false, DegistirmeAdimi::tasima, "rename "},
      {"yok/dosya", false, DegistirmeAdimi::olusturma, "open "},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    // The call fills adim with the step that failed.
    DegistirmeAdimi adim{};
    const Hata h = DosyaDegistir(
        Yol(d.ad), {},
        [&](const DosyayaEkle& ekle) {
          if (Hata e = ekle("yarım")) return e;
          return d.yazarkenHata ? Hata::Yeni("kaynak okunamadı") : Hata();
        },
        &adim);
    ASSERT_TRUE(h);
    EXPECT_EQ(adim, d.adim);
    EXPECT_NE(h.Metin().find(d.metin), std::string::npos) << h.Metin();
    EXPECT_FALSE(fs::exists(Yol(std::string(d.ad) + ".yeni")));
  }
  // After every failing case the original content is still there.
  EXPECT_EQ(Oku(Yol("dosya")), "eski");
  EXPECT_TRUE(fs::is_directory(Yol("klasor/dolu")));
}

}  // namespace
}  // namespace yorvel::platform
