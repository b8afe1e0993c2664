/*
 * Tests the running-version file and what the second instance of the agent does with it: a write
 * and read round trip, the mismatch text built from the file, and the notice shown through a fake
 * dialog service and a captured log. It also covers the list of flags a second instance drops, the
 * trimmed reading of the install key, and the capability list that shrinks when no window can be
 * shown. Each case runs in its own temporary directory, so no state carries between cases.
 */
#include "ajan/calisan_surum.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ajan/bayraklar.h"
#include "ajan/kurulum_anahtari.h"
#include "ajan/yetenekler.h"
#include "ortak/gecici_dizin.h"
#include "ortak/gunluk_yakalayici.h"
#include "ortak/hata_eslesme.h"
#include "ortak/sahte_arayuz.h"

namespace yorvel::ajan {
namespace {

using yorvel::test::GeciciDizin;

void yaz(const std::string& yol, const std::string& icerik) {
  // Binary mode keeps "\r\n" and other bytes exactly as given, so the trimming tests see them
  // unchanged.
  std::ofstream(yol, std::ios::binary) << icerik;
}

TEST(CalisanSurum, YazilanDosyaOkunur_DizinYoksaYazilmaz) {
  GeciciDizin d;
  calisanSurumYaz(d.Yol(), "20260101-0101", "/opt/yorvel");
  EXPECT_EQ(calisanSurumOku(d.Yol()), (std::pair<std::string, std::string>{"20260101-0101", "/opt/yorvel"}));
  // Writing into a directory that does not exist creates neither the directory nor the file, and
  // reading there gives an empty pair.
  calisanSurumYaz(d.Yol("yok"), "20260101-0101", "/opt/yorvel");
  EXPECT_FALSE(std::filesystem::exists(d.Yol("yok")));
  EXPECT_EQ(calisanSurumOku(d.Yol("yok")), (std::pair<std::string, std::string>{}));
}

TEST(CalisanSurum, UyusmazlikMetni) {
  const std::string bas =
      "Velnor uzak destek zaten çalışıyor — ama BAŞKA BİR SÜRÜM.\n\nÇalışan sürüm: 20250101-0000\n"
      "Şimdi açtığınız sürüm: 20260101-0000\n";
  const std::string son =
      "\nBilgisayarınıza kurulmuş eski kopya oturum açılışında kendiliğinden başlıyor ve yeni sürüm onun "
      "yerine geçemiyor.\n\nGüncellemek için yeni dosyayı bir kez şu şekilde çalıştırın:\n";
  const struct {
    // A null pointer here means the case creates no version file at all.
    const char* dosya;  // null: no file
    std::string beklenen;
  } durumlar[] = {
      {"20250101-0000\n/opt/eski/yorvel\n", bas + "Çalışan dosya: /opt/eski/yorvel\n" + son},
      {"20250101-0000\n", bas + son},
      {" 20250101-0000 \n\n\n", bas + son},
      {"20260101-0000\n/opt/yorvel\n", ""},
      {"\n/opt/yorvel\n", ""},
      {nullptr, ""},
  };
  for (const auto& c : durumlar) {
    SCOPED_TRACE(c.dosya ? c.dosya : "(yok)");
    GeciciDizin d;
    if (c.dosya) yaz(d.Yol("calisan-surum"), c.dosya);
    // Every case compares against the same running version, 20260101-0000. A file with that
    // version, or with an empty first line, gives no text.
    const std::string m = surumUyusmazligiMetni(d.Yol(), "20260101-0000");
    if (c.beklenen.empty()) {
      EXPECT_EQ(m, "");
    } else {
      // Only the head is fixed. The "Çalışan dosya" line appears only when the file has a path
      // line, and blanks and empty lines around the version are trimmed away.
      ASSERT_EQ(m.substr(0, c.beklenen.size()), c.beklenen);
      // The text ends with the command to run, which finishes with " --kur"; the program path
      // before it is not checked.
      EXPECT_EQ(m.substr(m.size() - 6), " --kur");
    }
  }
}

TEST(IkinciOrnek, Bildirim) {
  const std::string uyusmazlik = "BAŞKA BİR SÜRÜM";
  const struct {
    const char* ad;
    bool uyandirmaHatali;
    std::string uyusmazlik;
    bool kullanilabilir;
    bool bilgiHatali;
    // A null pointer here means the case expects no information box at all.
    const char* kutu;  // the text shown (prefix), null when none
    const char* gunluk;
  } durumlar[] = {
      {"uyandirildi", false, "", true, false, nullptr,
       "uyandirildi=true uyandirma_hata=<nil> surum_uyusmazligi=false"},
      {"uyandirilamadi", true, "", true, false, "Velnor uzak destek zaten çalışıyor.\n\nErişim kodu penceresi",
       "uyandirildi=false uyandirma_hata=\"çalışan örneğe ulaşılamadı: yok\" surum_uyusmazligi=false"},
      {"uyusmazlik", false, uyusmazlik, true, false, "BAŞKA BİR SÜRÜM", "surum_uyusmazligi=true"},
      {"pencere yok", true, uyusmazlik, false, false, nullptr, "uyandirildi=false"},
      {"kutu hatasi", true, "", true, true, "Velnor uzak destek zaten çalışıyor.",
       "msg=\"bilgi penceresi gösterilemedi\" hata=kutu"},
  };
  for (const auto& c : durumlar) {
    SCOPED_TRACE(c.ad);
    yorvel::test::SahteArayuz arayuz;
    // When the fake service reports it cannot show a window, no box appears even with a wake error
    // and a mismatch, as the "pencere yok" case shows.
    arayuz.kullanilabilir = c.kullanilabilir;
    if (c.bilgiHatali) arayuz.BilgiHatasiAyarla(Hata::Yeni("kutu"));
    yorvel::test::GunlukYakalayici log;
    // A default-constructed Hata means the running instance was woken successfully.
    const Hata uyandirma = c.uyandirmaHatali ? Hata::Yeni("çalışan örneğe ulaşılamadı: yok") : Hata();
    ikinciOrnekBildir(&arayuz, log.Ptr().get(), uyandirma, c.uyusmazlik);
    const auto bilgiler = arayuz.Bilgiler();
    if (c.kutu == nullptr) {
      EXPECT_TRUE(bilgiler.empty());
    } else {
      ASSERT_EQ(bilgiler.size(), 1u);
      // Only the prefix of the box text is compared, so the rest of the text can change without
      // breaking this test.
      EXPECT_EQ(bilgiler[0].rfind(c.kutu, 0), 0u) << bilgiler[0];
    }
    // The warning that this instance is closing is logged in every case, whether or not a box was
    // shown.
    EXPECT_NE(log.Hepsi().find("level=WARN msg=\"zaten çalışan bir yorvel örneği var; bu örnek kapanıyor\""),
              std::string::npos);
    EXPECT_NE(log.Hepsi().find(c.gunluk), std::string::npos) << log.Hepsi();
  }
  // Without a dialog service and a logger nothing happens, nothing breaks.
  EXPECT_EQ(ikinciOrnekBildir(nullptr, nullptr, Hata::Yeni("x"), "y"), 0);
}

// A dropped flag is always told, also when the running agent came to the front, after a version
// mismatch text when there is one; the exit code says a flag was dropped.
TEST(IkinciOrnek, BirakilanBayrakSoylenir) {
  const struct {
    const char* ad;
    std::string uyusmazlik;
    bool uyandirmaHatali;
    const char* bas;  // the box's first line
  } durumlar[] = {
      {"uyandirildi", "", false, "Velnor uzak destek zaten çalışıyor; açık olan pencere öne getirildi.\n\n"},
      {"uyandirilamadi", "", true, "Velnor uzak destek zaten çalışıyor.\n\n"},
      {"uyusmazlik", "BAŞKA BİR SÜRÜM", false, "BAŞKA BİR SÜRÜM\n\nVelnor uzak destek zaten çalışıyor; açık"},
  };
  for (const auto& c : durumlar) {
    SCOPED_TRACE(c.ad);
    yorvel::test::SahteArayuz arayuz;
    yorvel::test::GunlukYakalayici log;
    const Hata uyandirma = c.uyandirmaHatali ? Hata::Yeni("yok") : Hata();
    // A dropped flag makes the call return 1 and always shows a box, even when the running agent
    // was brought to the front.
    EXPECT_EQ(ikinciOrnekBildir(&arayuz, log.Ptr().get(), uyandirma, c.uyusmazlik, {"--yeni-kod"}), 1);
    const auto bilgiler = arayuz.Bilgiler();
    ASSERT_EQ(bilgiler.size(), 1u);
    EXPECT_EQ(bilgiler[0].rfind(c.bas, 0), 0u) << bilgiler[0];
    EXPECT_NE(bilgiler[0].find("--yeni-kod ayarı uygulanmadı"), std::string::npos);
    EXPECT_NE(bilgiler[0].find("\u201CYeni kod üret\u201D"), std::string::npos);
  }
  Secenekler s;
  // Default options drop nothing.
  EXPECT_TRUE(birakilanBayraklar(s).empty());
  s.kod = true;
  s.relay = "wss://localhost:1/ws";
  // kod and relay are not reported as dropped, since the running agent does not need them.
  EXPECT_TRUE(birakilanBayraklar(s).empty()) << "what the running agent needs not, drops nothing";
  s.yeniKod = s.takmaAdSil = s.icAgIzin = true;
  s.takmaAd = "KALEM42";
  s.anahtarDosya = "/x";
  // The result follows a fixed order, not the order the fields were set. --takma-ad carries its
  // value, while --anahtar-dosya is listed without its path.
  EXPECT_EQ(birakilanBayraklar(s), (std::vector<std::string>{"--yeni-kod", "--takma-ad KALEM42", "--takma-ad-sil",
                                                              "--anahtar-dosya", "--ic-ag-izin"}));
}

TEST(KurulumAnahtari, DosyadanKirpilarakOkunur) {
  GeciciDizin d;
  // Surrounding blanks, "\r\n", tabs and trailing newlines are trimmed, leaving only the key.
  yaz(d.Yol("anahtar"), "  kurum-anahtari-1\r\n\t\n");
  auto a = dosyadanAnahtar(d.Yol("anahtar"));
  ASSERT_TAMAM(a);
  EXPECT_EQ(*a, "kurum-anahtari-1");
  yaz(d.Yol("bos"), "\n");
  // A file holding only a newline gives an empty key, not an error; a missing file gives an error.
  EXPECT_EQ(*dosyadanAnahtar(d.Yol("bos")), "");
  EXPECT_FALSE(dosyadanAnahtar(d.Yol("yok")));
}

TEST(Yetenekler, PencereYoksaUcEksik) {
  yorvel::test::SahteArayuz arayuz;
  auto [tam, ui] = yetenekleriBelirle(&arayuz);
  EXPECT_TRUE(ui);
  // With a window available there are 16 capabilities, starting with sistem_bilgisi and ending
  // with ag_surucu_esle.
  ASSERT_EQ(tam.size(), 16u);
  EXPECT_EQ(tam.front(), "sistem_bilgisi");
  EXPECT_EQ(tam[3], "ekran_goruntusu");
  EXPECT_EQ(tam.back(), "ag_surucu_esle");
  arayuz.kullanilabilir = false;
  auto [eksik, ui2] = yetenekleriBelirle(&arayuz);
  EXPECT_FALSE(ui2);
  std::vector<std::string> beklenen;
  for (const auto& y : tam) {
    // Without a window exactly three capabilities drop out, and the rest keep their order.
    if (y != "ekran_goruntusu" && y != "program_kur" && y != "ag_surucu_esle") beklenen.push_back(y);
  }
  EXPECT_EQ(eksik, beklenen);
  // A null dialog service gives the same reduced list as one that cannot show a window.
  EXPECT_EQ(yetenekleriBelirle(nullptr).first, beklenen);
}

}  // namespace
}  // namespace yorvel::ajan
