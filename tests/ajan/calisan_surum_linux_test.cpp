// The version file in a key directory that another local user may have prepared: links, a FIFO,
// an oversized file and a second name of another file are neither followed nor read nor written.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "ajan/calisan_surum.h"
#include "ortak/gecici_dizin.h"

namespace yorvel::ajan {
namespace {

namespace fs = std::filesystem;

std::string oku(const std::string& yol) {
  std::ifstream f(yol, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(CalisanSurum, HazirlanmisDosyaIzlenmezOkunmazYazilmaz) {
  const struct {
    const char* ad;
    void (*hazirla)(const yorvel::test::GeciciDizin& d, const std::string& yol);
    bool kurbanVar;  // whether the case has a victim file that must stay unchanged
  } durumlar[] = {
      {"/dev/zero bağlantısı", [](const yorvel::test::GeciciDizin&, const std::string& yol) { fs::create_symlink("/dev/zero", yol); },
       false},
      {"başka dosyaya bağlantı",
       [](const yorvel::test::GeciciDizin& d, const std::string& yol) { fs::create_symlink(d.Yol("kurban"), yol); }, true},
      {"başka dosyanın ikinci adı",
       [](const yorvel::test::GeciciDizin& d, const std::string& yol) { fs::create_hard_link(d.Yol("kurban"), yol); }, true},
      {"FIFO", [](const yorvel::test::GeciciDizin&, const std::string& yol) { ASSERT_EQ(::mkfifo(yol.c_str(), 0600), 0); },
       false},
  };
  for (const auto& c : durumlar) {
    SCOPED_TRACE(c.ad);
    yorvel::test::GeciciDizin d;
    std::ofstream(d.Yol("kurban")) << "20200101-0000\n/baskasinin/dosyasi\n";
    const std::string yol = d.Yol("calisan-surum");
    c.hazirla(d, yol);
    // Neither call may block or read what the name points to.
    EXPECT_EQ(calisanSurumOku(d.Yol()), (std::pair<std::string, std::string>{}));
    calisanSurumYaz(d.Yol(), "20260101-0101", "/opt/yorvel");
    EXPECT_EQ(oku(d.Yol("kurban")), "20200101-0000\n/baskasinin/dosyasi\n");
    EXPECT_EQ(surumUyusmazligiMetni(d.Yol(), "20260101-0101"), "");
  }

  // An oversized file is not read (a version and a path are short).
  yorvel::test::GeciciDizin d;
  std::ofstream(d.Yol("calisan-surum")) << "20200101-0000\n" << std::string(1 << 20, 'x') << "\n";
  EXPECT_EQ(calisanSurumOku(d.Yol()), (std::pair<std::string, std::string>{}));
  // It is still the user's own file: the next start rewrites it.
  calisanSurumYaz(d.Yol(), "20260101-0101", "/opt/yorvel");
  EXPECT_EQ(oku(d.Yol("calisan-surum")), "20260101-0101\n/opt/yorvel\n");
  EXPECT_EQ(fs::status(d.Yol("calisan-surum")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace yorvel::ajan
