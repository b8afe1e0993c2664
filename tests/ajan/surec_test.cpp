// The yorvel program run as a child process: its exit codes, the lines it writes and the files it
// leaves behind.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "ajan/surum.h"
#include "anahtar/anahtar.h"
#include "ev.h"

namespace yorvel::ajan {
namespace {

using test::AjanArgumanlari;
using test::Ev;
using test::Yorvel;

// Throws if the directory does not exist. The tests use it to prove that the program left nothing
// in the home or working directory.
bool bos(const std::string& dizin) { return std::filesystem::is_empty(dizin); }

// Expects --surum to exit 0 with exactly one line on standard output and nothing on standard
// error. The home and working directories must stay empty.
TEST(Program, SurumBirSatirYazarDosyaYaratmaz) {
  Ev e;
  const auto b = test::Calistir(Yorvel({"--surum"}), e.ortam);
  EXPECT_EQ(b.kod, 0);
  EXPECT_EQ(b.cikti, "yorvel " + std::string(Surum()) + "\n");
  // The version must have the shape of eight digits, a dash and four digits.
  EXPECT_TRUE(std::regex_match(std::string(Surum()), std::regex("[0-9]{8}-[0-9]{4}")));
  EXPECT_EQ(b.hata, "");
  EXPECT_TRUE(bos(e.ev));
  EXPECT_TRUE(bos(e.calisma));
}

// Each row runs the program in a fresh home. Refused flags give exit code 2 and help gives 0, even
// when --help comes with an unknown flag. The relay and nickname checks fire although --surum or
// --kur is also given.
TEST(Program, BaslamadanRedler) {
  const std::string takmaAdHatasi = "geçersiz takma ad (4-20 harf/rakam, boşluk ve işaret yok): a b\n";
  const struct {
    std::vector<std::string> arg;
    int kod;
    std::string hataBasi;  // the beginning of standard error
    bool kullanim;         // the usage listing follows
  } durumlar[] = {
      {{"--takma-ad=ali123", "--takma-ad-sil"}, 2, "--takma-ad ve --takma-ad-sil birlikte verilemez\n", false},
      {{"--takma-ad", "a b", "--surum"}, 2, takmaAdHatasi, false},
      {{"--relay=ws://127.0.0.1/vori/ws", "--surum"}, 2,
       "yorvel: relay yalnız şifreli (wss://) olabilir; \"ws\" reddedildi — sahte/şifresiz sunucu koruması\n",
       false},
      {{"--relay=wss://kotu.example/", "--kur"}, 2, "yorvel: relay yalnız " + std::string(VarsayilanRelayHost()),
       false},
      {{"--bilinmez"}, 2, "tanımsız bayrak: -bilinmez\nKullanım: yorvel", true},
      {{"--kur=belki"}, 2, "-kur için geçersiz mantıksal değer \"belki\"\nKullanım: yorvel", true},
      {{"-h"}, 0, "Kullanım: yorvel", true},
      {{"--help", "--bilinmez"}, 0, "Kullanım: yorvel", true},
  };
  for (const auto& c : durumlar) {
    SCOPED_TRACE(c.arg.front());
    Ev e;
    const auto b = test::Calistir(Yorvel(c.arg), e.ortam);
    EXPECT_EQ(b.kod, c.kod);
    // Only the start of standard error is compared, because the rest can be the usage listing or
    // other text.
    EXPECT_EQ(b.hata.substr(0, c.hataBasi.size()), c.hataBasi) << b.hata;
    // The usage listing is detected by a line it contains. Its presence must match the row's
    // kullanim flag exactly.
    EXPECT_EQ(b.hata.find("-anahtar-dosya metin") != std::string::npos, c.kullanim);
    EXPECT_EQ(b.cikti, "");
    EXPECT_TRUE(bos(e.ev));
  }
}

// Three start-up failures that each exit with code 1 and log an ERROR line: no HOME, a data
// directory that is a regular file, and a setup key file that does not exist.
TEST(Program, AnahtarDizinHatalari) {
  Ev e;
  auto evsiz = e.AjanOrtami();
  // The nullopt value is used to leave HOME out of the child's environment.
  evsiz["HOME"] = std::nullopt;
  auto b = test::Calistir(AjanArgumanlari(), evsiz);
  EXPECT_EQ(b.kod, 1);
  EXPECT_NE(b.hata.find("level=ERROR msg=\"anahtar dizini belirlenemedi\" hata="), std::string::npos) << b.hata;

  std::ofstream(e.kok.Yol("dosya")) << "x";
  auto bozuk = e.AjanOrtami();
  // A plain file named "dosya" where the data directory is expected, so the key cannot be loaded
  // under it.
  bozuk["XDG_DATA_HOME"] = e.kok.Yol("dosya");
  b = test::Calistir(AjanArgumanlari(), bozuk);
  EXPECT_EQ(b.kod, 1);
  EXPECT_NE(b.hata.find("level=ERROR msg=\"anahtar yüklenemedi\" hata="), std::string::npos) << b.hata;

  b = test::Calistir(AjanArgumanlari({"--anahtar-dosya", e.kok.Yol("yok")}), e.AjanOrtami());
  EXPECT_EQ(b.kod, 1);
  EXPECT_NE(b.hata.find("level=ERROR msg=\"kurulum anahtarı okunamadı\" hata="), std::string::npos) << b.hata;
}

// Runs the agent until it has started, then stops it with `sinyal`; gives its standard error.
std::string ajaniCalistirDurdur(const Ev& e, std::vector<std::string> ek = {}, int sinyal = SIGTERM) {
  test::Cocuk c(AjanArgumanlari(std::move(ek)), e.AjanOrtami(), std::nullopt);
  // Waits for the start message first, so that the signal reaches an agent that has fully started.
  EXPECT_TRUE(c.BekleMetin("msg=başlatılıyor")) << c.HataCiktisi();
  c.SinyalGonder(sinyal);
  // A clean stop by signal is expected to give exit code 0 within 60 seconds.
  EXPECT_EQ(c.Bitir(std::chrono::seconds(60)), 0) << c.HataCiktisi();
  const std::string hata = c.HataCiktisi();
  EXPECT_NE(hata.find("level=INFO msg=kapatılıyor"), std::string::npos) << hata;
  return hata;
}

// With no desktop the agent starts with ui=false and logs exactly 13 capability names. Three
// listed names must be absent from them. A second start then writes the running-version file.
TEST(Program, MasaustuYoksaUISizBaslarSinyalleKapanir) {
  Ev e;
  const std::string hata = ajaniCalistirDurdur(e);
  std::smatch m;
  // Group 1 captures the version and group 2 the space-separated capability names inside the
  // brackets.
  ASSERT_TRUE(std::regex_search(hata, m,
                                std::regex("msg=başlatılıyor surum=([0-9-]+) platform=linux ui=false "
                                           "yetenekler=\"\\[([a-z_ ]+)\\]\"")))
      << hata;
  EXPECT_EQ(m[1].str(), std::string(Surum()));
  std::vector<std::string> adlar;
  std::istringstream ss(m[2].str());
  for (std::string ad; ss >> ad;) adlar.push_back(ad);
  EXPECT_EQ(adlar.size(), 13u);
  for (const char* yok : {"ekran_goruntusu", "program_kur", "ag_surucu_esle"}) {
    EXPECT_EQ(std::count(adlar.begin(), adlar.end(), yok), 0) << yok;
  }
  // The very first start finds no key directory for the version file; the next one writes it.
  EXPECT_FALSE(std::filesystem::exists(e.AnahtarDizini() + "/calisan-surum"));
  ajaniCalistirDurdur(e);
  std::ifstream f(e.AnahtarDizini() + "/calisan-surum");
  std::string surum, dosya;
  std::getline(f, surum);
  std::getline(f, dosya);
  EXPECT_EQ(surum, Surum());
  // The file's second line holds the program's canonical path, with symlinks resolved.
  EXPECT_EQ(dosya, std::filesystem::canonical(YORVEL_PROGRAMI).string());
  // Only the owner may read and write the file.
  EXPECT_EQ(std::filesystem::status(e.AnahtarDizini() + "/calisan-surum").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The key store reads its files with the same HOME as the program.
struct AnahtarOkuyucu {
  // Points this test process at the child's home and clears the XDG and session-bus variables.
  // This lets anahtar::Yukle find the same files the program used.
  explicit AnahtarOkuyucu(const Ev& e) {
    eskiEv_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", e.ev.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    dizin_ = e.AnahtarDizini();
  }
  // Restores only HOME; the variables unset in the constructor stay unset.
  ~AnahtarOkuyucu() { ::setenv("HOME", eskiEv_.c_str(), 1); }
  // Returns the public key and the setup key digest from a fresh load of the store. It returns an
  // empty pair when loading fails and an empty digest when none can be read.
  std::pair<std::string, std::string> PubkeyVeOzet() const {
    auto h = anahtar::Yukle(dizin_);
    EXPECT_TRUE(h) << h.hata().Metin();
    if (!h) return {};
    auto ozet = (*h)->KurulumAnahtariOzeti();
    EXPECT_TRUE(ozet) << ozet.hata().Metin();
    return {(*h)->Pubkey(), ozet ? *ozet : ""};
  }
  // Stores the given setup key and returns the digest that storing reports. Comparing this digest
  // shows which text was stored.
  std::string Ozet(std::string_view anahtar) const {
    auto h = anahtar::Yukle(dizin_);
    auto o = (*h)->KurulumAnahtariKaydet(anahtar);
    return o ? *o : "";
  }

 private:
  std::string eskiEv_;
  std::string dizin_;
};

// The key file starts with two spaces and ends with a newline. A later --yeni-kod start, stopped
// with SIGINT, changes the public key but keeps the setup key digest.
TEST(Program, AnahtarDosyasiKirpilarakSaklanir_YeniKodAnahtariDegistirir) {
  Ev e;
  std::ofstream(e.kok.Yol("kurulum")) << "  kurum-anahtari\n";
  ajaniCalistirDurdur(e, {"--anahtar-dosya", e.kok.Yol("kurulum")});
  AnahtarOkuyucu okuyucu(e);
  const auto [pubkey, ozet] = okuyucu.PubkeyVeOzet();
  ASSERT_FALSE(ozet.empty());

  ajaniCalistirDurdur(e, {"--yeni-kod"}, SIGINT);
  const auto [yeniPubkey, yeniOzet] = okuyucu.PubkeyVeOzet();
  EXPECT_NE(yeniPubkey, pubkey);
  EXPECT_EQ(yeniOzet, ozet);
  EXPECT_EQ(okuyucu.Ozet("kurum-anahtari"), ozet);  // the trimmed key was stored
}

TEST(Program, KayipAnaSirYeniKodVeKurulumlaAsilir) {
  Ev e;
  const std::string kurulum = e.kok.Yol("kurulum");
  std::ofstream(kurulum) << "kurum-anahtari\n";
  ajaniCalistirDurdur(e, {"--anahtar-dosya", kurulum});
  const std::string sir = e.ev + "/.config/VelnorVori";
  // Deletes the directory holding the secret that the stored key depends on, so the existing key
  // can no longer be opened.
  std::filesystem::remove_all(sir);

  // A plain start still refuses: the identity is not replaced unasked.
  auto b = test::Calistir(AjanArgumanlari(), e.AjanOrtami());
  EXPECT_EQ(b.kod, 1);
  EXPECT_NE(b.hata.find("level=ERROR msg=\"anahtar yüklenemedi\" hata=\"anahtar: çözülemedi: anahtar: ana sır yok: "),
            std::string::npos)
      << b.hata;

  // A new code replaces the key, says so, and drops the setup key that cannot be opened either.
  const std::string hata = ajaniCalistirDurdur(e, {"--yeni-kod"});
  EXPECT_NE(hata.find("level=WARN msg=\"eski anahtar okunamadı; yenisiyle değiştiriliyor\" hata=\"anahtar: "
                      "çözülemedi: anahtar: ana sır yok: "),
            std::string::npos)
      << hata;
  EXPECT_NE(hata.find("level=WARN msg=\"kurulum anahtarı açılamıyor; silindi (yeniden girmek için --kur)\""),
            std::string::npos)
      << hata;
  {
    AnahtarOkuyucu okuyucu(e);
    // An empty digest shows that the setup key was dropped.
    EXPECT_EQ(okuyucu.PubkeyVeOzet().second, "");
  }

  // The installation does the same for the key and stores the setup key again.
  std::filesystem::remove_all(sir);
  // The installation runs with the plain test environment rather than the agent's environment.
  b = test::Calistir(Yorvel({"--kur", "--anahtar-dosya", kurulum}), e.ortam);
  EXPECT_EQ(b.kod, 0) << b.hata;
  EXPECT_NE(b.hata.find("level=WARN msg=\"eski cihaz anahtarı açılamıyor; yenisi oluşturuluyor\" hata="),
            std::string::npos)
      << b.hata;
  EXPECT_NE(b.cikti.find("kurumsal (kurulum anahtarı kaydedildi)"), std::string::npos) << b.cikti;
  AnahtarOkuyucu okuyucu(e);
  // The digest after installation must equal the digest of the same key stored again, which shows
  // the setup key was saved anew.
  EXPECT_EQ(okuyucu.PubkeyVeOzet().second, okuyucu.Ozet("kurum-anahtari"));
}

}  // namespace
}  // namespace yorvel::ajan
