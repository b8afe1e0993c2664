// The commands that show or change the user's machine, through the whole road: a screenshot that
// the operator client saves as a PNG file, a program installation that the user confirms a second
// time (and that starts nothing when the user refuses), and a drive mapping that this platform
// cannot do (refused without a question). After each, the session window's status line tells how
// it ended.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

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

// zenity as the agent finds it on its PATH (folder `klasor`), each session window keeping what it is
// told (its status lines, "# text") in the file `durum` beside it.
void durumuKaydedenZenity(const fs::path& klasor) {
  std::string gercek;
  std::istringstream yollar(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  for (std::string d; gercek.empty() && std::getline(yollar, d, ':');) {
    if (!d.empty() && ::access((d + "/zenity").c_str(), X_OK) == 0) gercek = d + "/zenity";
  }
  fs::create_directories(klasor);
  std::ofstream(klasor / "zenity") << "#!/bin/bash\n"
                                      "for a; do [ \"$a\" = --progress ] && exec '" << gercek
                                   << "' \"$@\" < <(exec tee -a '" << (klasor / "durum").string() << "'); done\n"
                                   << "exec '" << gercek << "' \"$@\"\n";
  fs::permissions(klasor / "zenity", fs::perms::owner_all);
}

// The last status line that the session window was told, once it is `beklenen` (or after a while).
std::string sonDurum(const fs::path& dosya, const std::string& beklenen) {
  std::string son;
  for (int i = 0; i < 100 && son != beklenen; ++i) {
    if (i > 0) std::this_thread::sleep_for(100ms);
    std::istringstream satirlar(dosyaOku(dosya));
    for (std::string s; std::getline(satirlar, s);) {
      if (s.rfind("# ", 0) == 0) son = s.substr(2);
    }
  }
  return son;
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

  const fs::path bin = ev.Yol() + "/bin";
  durumuKaydedenZenity(bin);
  const fs::path durumDosyasi = bin / "durum";

  auto ajan = ev.Baslat(relay, ekran->Ad(), {"--kod"},
                        {{"LOCALAPPDATA", yerel.string()}, {"PATH", bin.string() + ":" + std::getenv("PATH")}});
  auto durum = [&] { return ekran->Ozet() + "\najan:\n" + ajan->HataCiktisi(); };
  const std::string kod = KodunuBekle(*ajan);
  ASSERT_EQ(kod.size(), 6u) << durum();
  ASSERT_TRUE(ekran->Bekle(Tur::Kod)) << durum();
  auto izle = relay.OperatorBaslat({"izle", "--klasor", resimler.string()});

  const std::string oturum =
      relay.Istek(kod, "Ekranınıza bakıp WinSCP kuracağız", "ekran_goruntusu,program_kur,ag_surucu_esle", 120);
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
    EXPECT_EQ(sonDurum(durumDosyasi, "Tamamlandı: Ekran görüntüsü"), "Tamamlandı: Ekran görüntüsü");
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
    EXPECT_EQ(sonDurum(durumDosyasi, "Program kurulamadı"), "Program kurulamadı");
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
    EXPECT_NE(dosyaOku(durumDosyasi).find("# Program kuruluyor, lütfen bekleyin…\n"), std::string::npos);
    EXPECT_EQ(sonDurum(durumDosyasi, "Tamamlandı: Program kurulumu"), "Tamamlandı: Program kurulumu");
  }

  {
    SCOPED_TRACE("ag_surucu_esle, bu platformda yok");
    const std::string s =
        sonuc(relay.Operator({"komut", oturum, "ag_surucu_esle", "--parametre", R"({"harf":"Z","yol":"\\\\dosya\\ortak"})"}));
    EXPECT_NE(s.find(" ok=false hata=desteklenmiyor"), std::string::npos) << s;
    EXPECT_EQ(sonDurum(durumDosyasi, "Ağ sürücüsü bağlanamadı"), "Ağ sürücüsü bağlanamadı");
    EXPECT_EQ(ekran->Pencereler().size(), 1u) << "the user was asked about what cannot happen; " << durum();
  }

  EXPECT_EQ(relay.Operator({"kapat", oturum}).find("kapatildi"), 0u);
  EXPECT_TRUE(ekran->Kalmadi(Tur::Oturum)) << durum();
  EXPECT_EQ(Durdur(*ajan), 0) << ajan->HataCiktisi();
}

}  // namespace
}  // namespace yorvel::uctan::gui
