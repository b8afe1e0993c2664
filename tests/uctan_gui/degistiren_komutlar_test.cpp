// The commands that show or change the user's machine, through the whole road: a screenshot that
// the operator client saves as a PNG file, and a program installation that the user confirms a
// second time (and that starts nothing when the user refuses).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "uctan_gui/ekran.h"
#include "uctan_gui/sahne.h"

namespace yorvel::uctan::gui {
namespace {

namespace fs = std::filesystem;

std::string dosyaOku(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::uint32_t buyukUclu32(const std::string& s, std::size_t i) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + 3]));
}

TEST(UctanGuiKomutlar, EkranGoruntusuPngOlarakGelirKurulumIkinciOnayIster) {
  std::string neden;
  auto ekran = SanalEkran::Baslat(neden);
  if (!ekran) GTEST_SKIP() << "pencere testi atlandı: " << neden;
  Relay relay;
  ASSERT_FALSE(relay.adres.empty());
  AjanEvi ev;
  const fs::path yerel = ev.Yol() + "/yerel";
  const fs::path resimler = ev.Yol() + "/resimler";
  fs::create_directories(yerel / "Microsoft" / "WindowsApps");
  fs::create_directories(resimler);
  // The package manager where the agent looks for it: records its arguments, installs the main file.
  const fs::path winget = yerel / "Microsoft" / "WindowsApps" / "winget.exe";
  {
    std::ofstream f(winget);
    f << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> \"$LOCALAPPDATA/argumanlar\"\n"
         "mkdir -p \"$LOCALAPPDATA/Programs/WinSCP\" && : > \"$LOCALAPPDATA/Programs/WinSCP/WinSCP.exe\"\n";
  }
  fs::permissions(winget, fs::perms::owner_all);

  auto ajan = ev.Baslat(relay, ekran->Ad(), {"--kod"}, {{"LOCALAPPDATA", yerel.string()}});
  auto durum = [&] { return ekran->Ozet() + "\najan:\n" + ajan->HataCiktisi(); };
  const std::string kod = KodunuBekle(*ajan);
  ASSERT_EQ(kod.size(), 6u) << durum();
  ASSERT_TRUE(ekran->Bekle(Tur::Kod)) << durum();
  auto izle = relay.OperatorBaslat({"izle", "--klasor", resimler.string()});

  const std::string oturum =
      relay.Istek(kod, "Ekranınıza bakıp WinSCP kuracağız", "ekran_goruntusu,program_kur", 120);
  ASSERT_FALSE(oturum.empty());
  const std::string onek = "sonuc kod=" + kod + " oturum=" + oturum;
  auto onay = ekran->Bekle(Tur::Onay);
  ASSERT_TRUE(onay) << durum();
  ekran->Tusla(*onay, {"Tab", "Return"});
  ASSERT_TRUE(ekran->Bekle(Tur::Oturum)) << durum();
  auto sonuc = [&](const std::string& cevap) -> std::string {
    std::smatch m;
    if (!std::regex_search(cevap, m, std::regex(R"(komut_id (\S+))"))) return "komut gönderilemedi: " + cevap;
    auto satir = izle->Bekle(std::regex(onek + " komut_id=" + m[1].str() + " ok=[^\n]*\n"), Akis::Cikti, 60s);
    return satir ? satir->front() : "sonuç gelmedi: " + izle->Cikti();
  };

  {
    SCOPED_TRACE("ekran_goruntusu");
    const std::string s = sonuc(relay.Operator({"komut", oturum, "ekran_goruntusu"}));
    ASSERT_NE(s.find(" ok=true"), std::string::npos) << s << durum();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(s, m, std::regex(R"( png=(\S+))"))) << s;
    const std::string png = dosyaOku(m[1].str());
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The test's screen is 1024 × 768: below 1920 wide, so it arrives unscaled.
    EXPECT_EQ(buyukUclu32(png, 16), 1024u);
    EXPECT_EQ(buyukUclu32(png, 20), 768u);
  }

  {
    SCOPED_TRACE("program_kur, reddedildi");
    const std::string cevap = relay.Operator({"komut", oturum, "program_kur", "--parametre", R"({"paket":"winscp"})"});
    auto ikinci = ekran->Bekle(Tur::Onay, onay->pid);
    ASSERT_TRUE(ikinci) << durum();
    EXPECT_NE(ikinci->metin.find("WinSCP"), std::string::npos) << ikinci->metin;
    ekran->Tusla(*ikinci, {"Return"});  // the focus is on "Reddet"
    const std::string s = sonuc(cevap);
    EXPECT_NE(s.find(" ok=false"), std::string::npos) << s;
    EXPECT_NE(s.find("hata=kurulum_reddedildi"), std::string::npos) << s;
    EXPECT_FALSE(fs::exists(yerel / "argumanlar")) << "the refused installation started the package manager";
    onay = ikinci;
  }

  {
    SCOPED_TRACE("program_kur, kabul edildi");
    const std::string cevap = relay.Operator({"komut", oturum, "program_kur", "--parametre", R"({"paket":"winscp"})"});
    auto ikinci = ekran->Bekle(Tur::Onay, onay->pid);
    ASSERT_TRUE(ikinci) << durum();
    ekran->Tusla(*ikinci, {"Tab", "Return"});
    const std::string s = sonuc(cevap);
    EXPECT_NE(s.find(" ok=true"), std::string::npos) << s << durum();
    EXPECT_TRUE(fs::exists(yerel / "Programs" / "WinSCP" / "WinSCP.exe"));
    EXPECT_NE(dosyaOku(yerel / "argumanlar").find("WinSCP.WinSCP"), std::string::npos);
  }

  EXPECT_EQ(relay.Operator({"kapat", oturum}).find("kapatildi"), 0u);
  EXPECT_TRUE(ekran->Kalmadi(Tur::Oturum)) << durum();
  EXPECT_EQ(Durdur(*ajan), 0) << ajan->HataCiktisi();
}

}  // namespace
}  // namespace yorvel::uctan::gui
