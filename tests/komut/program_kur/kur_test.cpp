/*
 * These tests check programKur over SahteKurulum, a fake reader whose file system is two sets of
 * paths. Its package-manager run is a scripted function. Calistir records the full command line,
 * advances the test clock by 83.9 s and makes the listed files appear before returning, so each
 * table row can check the fields, the summary and whether exactly one run happened. Further tests
 * cover cancellation during the run, '/' separators, the blocking reason Yurutucu::Engel gives
 * before anything runs, the path normalisation of yolBirlestir and how kisaCikti trims and budgets
 * output.
 */
#include "komut/program_kur/kur.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "sahte.h"

namespace yorvel::komut {
namespace {

using protokol::Harita;
using test::KomutYap;

// A file system of the paths that exist, and a package manager whose run is scripted.
struct SahteKurulum final : KurulumOkuyucu {
  std::string yerel = "C:\\Users\\ayse\\AppData\\Local";
  char ayirici = '\\';
  std::set<std::string> dosyalar;     // regular files
  std::set<std::string> digerleri;    // links, folders: something is there but no regular file
  // By default the run exits with 0 and prints nothing.
  std::function<KurulumCalismasi(const BaglamPtr&)> calisma = [](const BaglamPtr&) {
    return KurulumCalismasi{0u, ""};
  };
  std::set<std::string> olusturulacak;  // files the run leaves behind
  test::SahteSaat* saat = nullptr;
  std::vector<std::vector<std::string>> calistirilanlar;

  // Only LOCALAPPDATA has a value, so clearing `yerel` acts as an unset variable.
  std::string Ortam(std::string_view ad) override { return ad == "LOCALAPPDATA" ? yerel : ""; }
  char YolAyirici() override { return ayirici; }
  bool DosyaVar(const std::string& yol) override { return dosyalar.count(yol) > 0; }
  // YolVar also accepts `digerleri`. This lets the package manager be a link or alias, while the
  // installed program must be a regular file to pass DosyaVar.
  bool YolVar(const std::string& yol) override { return dosyalar.count(yol) > 0 || digerleri.count(yol) > 0; }
  KurulumCalismasi Calistir(const BaglamPtr& b, const std::string& program,
                            const std::vector<std::string>& argumanlar) override {
    calistirilanlar.push_back(argumanlar);
    calistirilanlar.back().insert(calistirilanlar.back().begin(), program);
    // 83.9 s of test time is reported as sure_sn 83 in the tables.
    if (saat != nullptr) saat->Ilerlet(std::chrono::milliseconds(83'900));
    // The files appear before `calisma` returns, as a real install would leave them.
    dosyalar.insert(olusturulacak.begin(), olusturulacak.end());
    return calisma(b);
  }
};

const std::string kWinget = "C:\\Users\\ayse\\AppData\\Local\\Microsoft\\WindowsApps\\winget.exe";
const std::string kWinscp = "C:\\Users\\ayse\\AppData\\Local\\Programs\\WinSCP\\WinSCP.exe";

// Runs on a context of the test's clock (under `ust` when given, on that one's clock).
protokol::Sonuc calistir(SahteKurulum& k, const std::string& paket = "winscp", BaglamPtr ust = nullptr) {
  auto saat = std::make_shared<test::SahteSaat>();
  const BaglamPtr baglam = ust ? ust : Baglam::Arka(saat);
  // The pointer is cleared after the call because `saat` is destroyed on return and must not be
  // advanced later.
  k.saat = saat.get();
  auto s = programKur(k, baglam, KomutYap("program_kur", {{"paket", paket}}));
  k.saat = nullptr;
  return s;
}

TEST(ProgramKur, DurumlarTablosu) {
  const struct {
    const char* ad;
    std::function<void(SahteKurulum&)> hazirla;
    bool ok;
    const char* hata;
    Harita alanlar;
    const char* ozet;
    bool calisti;
  } durumlar[] = {
      {"zaten kurulu: hiçbir şey çalışmaz", [](SahteKurulum& k) { k.dosyalar = {kWinscp}; }, true, "",
       {{"kuruldu", false}, {"zaten_kurulu", true}, {"dogrulandi", true}, {"cikis_kodu", 0}, {"sure_sn", 0}},
       "WinSCP zaten kurulu, kurulum atlandı", false},
      {"ana dosya yerine klasör: kurulmamış sayılır, paket yöneticisi yok",
       [](SahteKurulum& k) { k.digerleri = {kWinscp}; }, false, "winget_yok", {}, "", false},
      {"LOCALAPPDATA boş", [](SahteKurulum& k) { k.yerel.clear(); }, false, "desteklenmiyor", {}, "", false},
      {"kurulur ve doğrulanır",
       [](SahteKurulum& k) {
         // The package manager exists only as a non-regular path, and the run creates the main
         // file.
         k.digerleri = {kWinget};
         k.olusturulacak = {kWinscp};
       },
       true, "",
       {{"kuruldu", true}, {"zaten_kurulu", false}, {"dogrulandi", true}, {"cikis_kodu", 0}, {"sure_sn", 83}},
       "WinSCP kuruldu ve dosyası doğrulandı", true},
      {"çıkış 0 ama ana dosya yok", [](SahteKurulum& k) { k.digerleri = {kWinget}; }, false,
       "kurulum_basarisiz",
       {{"kuruldu", false}, {"zaten_kurulu", false}, {"dogrulandi", false}, {"cikis_kodu", 0}, {"sure_sn", 83}},
       "WinSCP kurulamadı (çıkış 0)", true},
      {"hata kodu üst biti dolu, dosya var",
       [](SahteKurulum& k) {
         // The exit code 0x8A15002B is reported unsigned as 2316632107. Its CRLF-separated output
         // lines are joined with " · ". dogrulandi is true but kuruldu is false, because a nonzero
         // exit fails the install even when the file exists.
         k.digerleri = {kWinget};
         k.olusturulacak = {kWinscp};
         k.calisma = [](const BaglamPtr&) {
           return KurulumCalismasi{0x8A15002Bu, "Bulunan WinSCP [WinSCP.WinSCP]\r\nKurulum başarısız\r\n"};
         };
       },
       false, "kurulum_basarisiz",
       {{"kuruldu", false},
        {"zaten_kurulu", false},
        {"dogrulandi", true},
        {"cikis_kodu", 2316632107},
        {"sure_sn", 83}},
       "WinSCP kurulamadı (çıkış 2316632107) · Bulunan WinSCP [WinSCP.WinSCP] · Kurulum başarısız", true},
      {"çıkış kodu yok, bağlam sürüyor: -1",
       [](SahteKurulum& k) {
         k.digerleri = {kWinget};
         // A run with no exit code, while its context is still live, is reported as exit -1
         // together with its partial output.
         k.calisma = [](const BaglamPtr&) { return KurulumCalismasi{std::nullopt, "yarım"}; };
       },
       false, "kurulum_basarisiz",
       {{"kuruldu", false}, {"zaten_kurulu", false}, {"dogrulandi", false}, {"cikis_kodu", -1}, {"sure_sn", 83}},
       "WinSCP kurulamadı (çıkış -1) · yarım", true},
      {"katalogda olmayan paket", [](SahteKurulum&) {}, false, "gecersiz_parametre", {}, "", false},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteKurulum k;
    d.hazirla(k);
    // The catalogue lookup is case-sensitive, so "WinSCP" is rejected where "winscp" is accepted.
    const bool katalogDisi = std::string(d.hata) == "gecersiz_parametre";
    auto s = calistir(k, katalogDisi ? "WinSCP" : "winscp");
    // The session and command IDs are copied from the command that KomutYap builds.
    EXPECT_EQ(s.OturumID, "oturum-1");
    EXPECT_EQ(s.KomutID, "komut-7");
    EXPECT_EQ(s.Ok, d.ok);
    EXPECT_EQ(s.Hata, d.hata);
    EXPECT_EQ(s.Alanlar, d.alanlar);
    EXPECT_EQ(s.Ozet, d.ozet);
    ASSERT_EQ(k.calistirilanlar.size(), d.calisti ? 1u : 0u);
    if (d.calisti) {
      EXPECT_EQ(k.calistirilanlar[0],
                (std::vector<std::string>{kWinget, "install", "-e", "--id", "WinSCP.WinSCP", "--scope", "user",
                                          "--silent", "--accept-package-agreements", "--accept-source-agreements",
                                          "--disable-interactivity"}));
    }
  }
}

TEST(ProgramKur, BaglamBitinceZamanAsimi) {
  SahteKurulum k;
  k.digerleri = {kWinget};
  k.olusturulacak = {kWinscp};  // even a file left behind does not count: the run was cut
  auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
  // The run cancels its own context. The result is then "zaman_asimi" with empty fields and
  // summary, although the main file appears.
  k.calisma = [iptal = iptal](const BaglamPtr&) {
    iptal();
    return KurulumCalismasi{std::nullopt, "İndiriliyor"};
  };
  auto s = calistir(k, "winscp", baglam);
  EXPECT_FALSE(s.Ok);
  EXPECT_EQ(s.Hata, "zaman_asimi");
  EXPECT_TRUE(s.Alanlar.empty());
  EXPECT_TRUE(s.Ozet.empty());
}

TEST(ProgramKur, LinuxYerlesimiEgikCizgiyle) {
  SahteKurulum k;
  k.ayirici = '/';
  // The trailing '/' of LOCALAPPDATA does not double the separator. This catalogue entry sits
  // directly under LOCALAPPDATA, not under Programs.
  k.yerel = "/home/ayse/.local/share/yerel/";
  k.dosyalar = {"/home/ayse/.local/share/yerel/SumatraPDF/SumatraPDF.exe"};
  auto s = calistir(k, "sumatrapdf");
  EXPECT_TRUE(s.Ok);
  EXPECT_EQ(s.Ozet, "SumatraPDF zaten kurulu, kurulum atlandı");
}

// What would end the installation before it changes anything is known before the user is asked.
TEST(ProgramKur, SorudanOnceEngel) {
  const struct {
    const char* ad;
    bool okuyucu;
    std::string yerel;
    bool winget;
    const char* paket;
    const char* neden;
  } durumlar[] = {
      {"kurulabilir", true, "C:\\Users\\ayse\\AppData\\Local", true, "winscp", ""},
      {"okuyucu yok", false, "", false, "winscp", "desteklenmiyor"},
      {"LOCALAPPDATA yok", true, "", true, "winscp", "desteklenmiyor"},
      {"winget yok", true, "C:\\Users\\ayse\\AppData\\Local", false, "winscp", "winget_yok"},
      {"katalogda yok", true, "C:\\Users\\ayse\\AppData\\Local", true, "notepad", "gecersiz_parametre"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    auto k = std::make_shared<SahteKurulum>();
    k->yerel = d.yerel;
    if (d.winget) k->digerleri.insert(kWinget);
    Servisler servisler;
    if (d.okuyucu) servisler.Koy<KurulumOkuyucu>(k);
    Yurutucu y(false, servisler);
    // Engel returns an empty reason when the install can go ahead, and each check here runs
    // nothing.
    EXPECT_EQ(y.Engel(Baglam::Arka(), KomutYap("program_kur", {{"paket", d.paket}})), d.neden);
    EXPECT_TRUE(k->calistirilanlar.empty());
  }
}

TEST(YolBirlestir, TemizlerVeAyiriciyiKullanir) {
  const struct {
    const char* kok;
    const char* goreli;
    char ayirici;
    const char* beklenen;
  } durumlar[] = {
      {"C:\\Users\\a\\AppData\\Local\\", "Programs\\WinSCP\\WinSCP.exe", '\\',
       "C:\\Users\\a\\AppData\\Local\\Programs\\WinSCP\\WinSCP.exe"},
      {"C:/Users/a//AppData/./Local", "x\\..\\y.exe", '\\', "C:\\Users\\a\\AppData\\Local\\y.exe"},
      {"\\\\sunucu\\ev\\a", "b.exe", '\\', "\\\\sunucu\\ev\\a\\b.exe"},
      {"C:\\", "..\\..\\b", '\\', "C:\\b"},
      {"yerel", "..\\..\\b", '\\', "..\\b"},
      {"/home/a/yerel", "Programs\\WinSCP\\WinSCP.exe", '/', "/home/a/yerel/Programs/WinSCP/WinSCP.exe"},
      {"/home/a\\b", "c", '/', "/home/a\\b/c"},  // a backslash is a letter of a Linux name
  };
  // The relative part's backslashes become the given separator, and doubled or "." components are
  // dropped. ".." pops a component but never climbs above "C:\" or the UNC prefix. In a relative
  // root it remains: "yerel" + "..\..\b" pops "yerel" and keeps one "..".
  for (const auto& d : durumlar) EXPECT_EQ(yolBirlestir(d.kok, d.goreli, d.ayirici), d.beklenen) << d.kok;
}

TEST(KisaCikti, IlerlemeCubuklariAtlanirSonDortSatirKalir) {
  // Lines of bar glyphs, sizes and blanks are dropped. When none remain, only the head is left.
  EXPECT_EQ(kisaCikti("WinSCP", 1, "  ██████▒▒▒▒  1 MB / 2 MB\r\n\r\n   \n ▒▒▒▒ \n"), "WinSCP kurulamadı (çıkış 1)");

  std::string on;
  for (int i = 1; i <= 10; ++i) on += "satır " + std::to_string(i) + "\n";
  EXPECT_EQ(kisaCikti("WinSCP", -1, on),
            "WinSCP kurulamadı (çıkış -1) · satır 7 · satır 8 · satır 9 · satır 10");

  // Invalid UTF-8 is dropped, terminal escapes and other control characters removed.
  EXPECT_EQ(kisaCikti("X", 2, "\x1b[32mBa\xff\xfeşarısız\x1b[0m\tkod\a 5\x7f\n"),
            "X kurulamadı (çıkış 2) · Başarısız kod 5");
}

TEST(KisaCikti, DortYuzSeksenBaytButcesi) {
  // Head "W kurulamadı (çıkış 1)" is 27 bytes. Each line of 150 bytes costs 153 by the rule:
  // 27 + 153 * 2 = 333 fits, a third (486) does not, and nothing after it is appended either.
  const std::string uzun(150, 'a');
  const std::string kisa = "son";
  auto m = kisaCikti("W", 1, uzun + "\n" + uzun + "\n" + uzun + "\n" + kisa + "\n");
  EXPECT_EQ(m, "W kurulamadı (çıkış 1) · " + uzun + " · " + uzun);
  EXPECT_LE(m.size(), 480u + 2);  // the rule counts 3 for a 4-byte separator

  // Exactly at the budget: 27 + 3 + 450 = 480 is still appended.
  const std::string tam(450, 'b');
  EXPECT_EQ(kisaCikti("W", 1, tam), "W kurulamadı (çıkış 1) · " + tam);
  // One more byte makes 481 bytes, over the budget, so the single line is dropped completely and
  // not cut short.
  EXPECT_EQ(kisaCikti("W", 1, tam + "b"), "W kurulamadı (çıkış 1)");
}

}  // namespace
}  // namespace yorvel::komut
