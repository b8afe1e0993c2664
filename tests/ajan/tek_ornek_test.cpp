// One agent per session: a stand-in agent holds the lock; later starts wake it and end.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>

#include "ev.h"

namespace yorvel::ajan {
namespace {

using test::Cocuk;
using test::Ev;

const std::vector<std::string> kYardimci = {YARDIMCI_PROGRAMI};

TEST(TekOrnek, IkinciBaslangicIlkiniUyandirirVeBiter) {
  Ev e;
  Cocuk ilk(kYardimci, e.ortam, std::string(), /*girdiAcik=*/true);  // holds the lock while its input is open
  ASSERT_TRUE(ilk.BekleMetin("kilitli", test::Akis::Cikti)) << ilk.Cikti() << ilk.HataCiktisi();

  auto b = test::Calistir(kYardimci, e.ortam);
  EXPECT_EQ(b.cikti, "baska\nuyandirdi\n");
  EXPECT_TRUE(ilk.BekleMetin("uyandi", test::Akis::Cikti));

  // The real program as the later start: woken, no box, no key files touched.
  b = test::Calistir(test::AjanArgumanlari(), e.AjanOrtami());
  EXPECT_EQ(b.kod, 0) << b.hata;
  EXPECT_NE(b.hata.find("level=WARN msg=\"zaten çalışan bir yorvel örneği var; bu örnek kapanıyor\" "
                        "uyandirildi=true uyandirma_hata=<nil> surum_uyusmazligi=false"),
            std::string::npos)
      << b.hata;
  EXPECT_FALSE(std::filesystem::exists(e.AnahtarDizini()));
  EXPECT_TRUE(ilk.BekleMetin("uyandi\nuyandi", test::Akis::Cikti));

  // Flags that only a starting agent applies are dropped, and the user is told so (on standard
  // error without a desktop) with the way to the same in the running agent; the exit code says it.
  auto bayrakli = test::AjanArgumanlari();
  for (const char* a : {"--yeni-kod", "--takma-ad", "KALEM42"}) bayrakli.push_back(a);
  b = test::Calistir(bayrakli, e.AjanOrtami());
  EXPECT_EQ(b.kod, 1) << b.hata;
  EXPECT_NE(b.hata.find("Velnor uzak destek zaten çalışıyor; açık olan pencere öne getirildi.\n\n"
                        "Bu başlatmada verilen --yeni-kod, --takma-ad KALEM42 ayarları uygulanmadı: çalışan "
                        "uygulama değiştirilmedi.\n\nYeni bir kod için erişim kodu penceresinde \u201CYeni kod "
                        "üret\u201D düğmesine basın.\n\nBu ayar için erişim kodu penceresinde \u201CKapat\u201D ile "
                        "uygulamayı kapatın ve --takma-ad KALEM42 ile yeniden başlatın.\n"),
            std::string::npos)
      << b.hata;
  EXPECT_NE(b.hata.find("msg=\"ayar çalışan örneğe uygulanmadı\" bayrak=--yeni-kod"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(e.AnahtarDizini()));
  EXPECT_TRUE(ilk.BekleMetin("uyandi\nuyandi\nuyandi", test::Akis::Cikti));

  // A running agent of another version is named.
  std::filesystem::create_directories(e.AnahtarDizini());
  std::ofstream(e.AnahtarDizini() + "/calisan-surum") << "20200101-0000\n/eski/yorvel\n";
  b = test::Calistir(test::AjanArgumanlari(), e.AjanOrtami());
  EXPECT_EQ(b.kod, 0);
  EXPECT_NE(b.hata.find("uyandirildi=true uyandirma_hata=<nil> surum_uyusmazligi=true"), std::string::npos)
      << b.hata;
  EXPECT_FALSE(std::filesystem::exists(e.AnahtarDizini() + "/anahtar"));

  // The installation takes no lock: it runs while the agent does.
  std::ofstream(e.kok.Yol("kurulum")) << "";
  b = test::Calistir(test::Yorvel({"--kur", "--anahtar-dosya", e.kok.Yol("kurulum")}), e.ortam);
  EXPECT_EQ(b.kod, 0) << b.hata;
}

TEST(TekOrnek, UyandirmaKanaliYoksaKullaniciyaSoylenir) {
  Ev e;
  Cocuk ilk(kYardimci, e.ortam, std::string(), true);
  ASSERT_TRUE(ilk.BekleMetin("kilitli", test::Akis::Cikti));
  std::filesystem::remove(e.calisma + "/VelnorYorvelGoster");
  const auto b = test::Calistir(test::AjanArgumanlari(), e.AjanOrtami());
  EXPECT_EQ(b.kod, 0);
  EXPECT_NE(b.hata.find("uyandirildi=false uyandirma_hata=\"çalışan örneğe ulaşılamadı: "), std::string::npos)
      << b.hata;
}

TEST(TekOrnek, KilitSahibiOlunceSerbestKalir) {
  Ev e;
  {
    Cocuk ilk(kYardimci, e.ortam, std::string(), true);
    ASSERT_TRUE(ilk.BekleMetin("kilitli", test::Akis::Cikti));
    ilk.SinyalGonder(SIGKILL);
    ilk.Bitir();
  }
  // The channel of the dead holder stays behind; no one reads it.
  auto b = test::Calistir(kYardimci, e.ortam, std::string());
  EXPECT_EQ(b.cikti, "kilitli\nbirakti\n");
  // The same after a regular release.
  b = test::Calistir(kYardimci, e.ortam, std::string());
  EXPECT_EQ(b.cikti, "kilitli\nbirakti\n");
}

TEST(TekOrnek, PaylasilanCalismaDiziniYerineKendiOnbellegi) {
  Ev e;
  const std::string kilit = e.ev + "/.cache/VelnorYorvel/VelnorYorvel.kilit";
  // A runtime folder that others can write in, or that is missing, is passed over for a folder in
  // the user's own cache; nothing goes to a shared place.
  const std::string ortak = e.kok.Yol("ortak");
  std::filesystem::create_directories(ortak);
  std::filesystem::permissions(ortak, std::filesystem::perms::all);
  auto ortam = e.ortam;
  ortam["XDG_RUNTIME_DIR"] = ortak;
  Cocuk ilk(kYardimci, ortam, std::string(), true);
  ASSERT_TRUE(ilk.BekleMetin("kilitli", test::Akis::Cikti)) << ilk.Cikti();
  EXPECT_TRUE(std::filesystem::exists(kilit));
  EXPECT_TRUE(std::filesystem::is_empty(ortak));
  EXPECT_EQ(std::filesystem::status(e.ev + "/.cache/VelnorYorvel").permissions(), std::filesystem::perms::owner_all);
  ortam["XDG_RUNTIME_DIR"] = std::nullopt;
  auto b = test::Calistir(kYardimci, ortam);
  EXPECT_EQ(b.cikti, "baska\nuyandirdi\n");
  EXPECT_TRUE(ilk.BekleMetin("uyandi", test::Akis::Cikti));

  // A cache folder of that name that others can enter is refused, with the reason.
  ortam["XDG_CACHE_HOME"] = e.kok.Yol("onbellek");
  std::filesystem::create_directories(e.kok.Yol("onbellek/VelnorYorvel"));
  std::filesystem::permissions(e.kok.Yol("onbellek/VelnorYorvel"), std::filesystem::perms::all);
  b = test::Calistir(kYardimci, ortam);
  EXPECT_EQ(b.kod, 1);
  EXPECT_EQ(b.cikti, "hata: tek örnek kilidi oluşturulamadı: " + e.kok.Yol("onbellek/VelnorYorvel") +
                         ": başkalarına açık\n");
}

}  // namespace
}  // namespace yorvel::ajan
