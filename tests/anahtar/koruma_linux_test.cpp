// The Linux protection: files of today's format and role, the master secret's folder and its
// leftovers, unsafe key directories, and the master secret in a Secret Service of the session.
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "anahtar/anahtar.h"
#include "anahtar/ana_sir_linux.h"
#include "anahtar/gizli_servis_linux.h"
#include "anahtar/koruma.h"
#include "fikstur.h"
#include "protokol/base64.h"
#include "protokol/imza.h"

namespace yorvel::anahtar::test {
namespace {

using KorumaLinuxTest = GeciciEvTest;

std::string makineKimligi() {
  std::ifstream f("/etc/machine-id");
  std::string s;
  f >> s;
  return s;
}

// A blob of the first format (version byte 1, only the version byte authenticated), made the way
// the agent made it before roles were bound, so that such files are known to keep opening.
Baytlar eskiBicimdeKoru(const Baytlar& sir, std::string_view duz) {
  const std::string etiket = "yorvel anahtar koruma v1";
  std::string bilgi = etiket;
  bilgi.push_back('\0');
  bilgi += makineKimligi();
  std::uint8_t anahtar[32];
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* b = EVP_KDF_CTX_new(kdf);
  EVP_KDF_free(kdf);
  char ozet[] = "SHA256";
  const OSSL_PARAM ayarlar[] = {
      OSSL_PARAM_construct_utf8_string("digest", ozet, 0),
      OSSL_PARAM_construct_octet_string("key", const_cast<std::uint8_t*>(sir.data()), sir.size()),
      OSSL_PARAM_construct_octet_string("salt", const_cast<char*>(etiket.data()), etiket.size()),
      OSSL_PARAM_construct_octet_string("info", bilgi.data(), bilgi.size()),
      OSSL_PARAM_construct_end(),
  };
  EXPECT_EQ(EVP_KDF_derive(b, anahtar, sizeof anahtar, ayarlar), 1);
  EVP_KDF_CTX_free(b);
  Baytlar blob(1 + 12 + duz.size() + 16, 0);
  blob[0] = 1;
  for (std::size_t i = 0; i < 12; ++i) blob[1 + i] = static_cast<std::uint8_t>(i * 7);
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  int n = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, anahtar, blob.data() + 1), 1);
  EXPECT_EQ(EVP_EncryptUpdate(c, nullptr, &n, blob.data(), 1), 1);
  EXPECT_EQ(EVP_EncryptUpdate(c, blob.data() + 13, &n, reinterpret_cast<const std::uint8_t*>(duz.data()),
                              static_cast<int>(duz.size())),
            1);
  EXPECT_EQ(EVP_EncryptFinal_ex(c, blob.data() + 13 + n, &n), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, 16, blob.data() + 13 + duz.size()), 1);
  EVP_CIPHER_CTX_free(c);
  return blob;
}

TEST_F(KorumaLinuxTest, EskiBicimOkunur_YeniBicimRoluneBaglidir) {
  auto ring = Yukle(dizin_);
  ASSERT_TRUE(ring) << ring.hata().Metin();
  const Baytlar sir = Oku(kok_ / "ayar" / "VelnorVori" / "ana-sir");
  ASSERT_EQ(sir.size(), 32u);

  // Files of the first format, both roles: the key loads, the setup key's digest is read.
  auto cift = protokol::AnahtarCiftiUret();
  ASSERT_TRUE(cift);
  const Baytlar eskiAnahtar = eskiBicimdeKoru(sir, protokol::Base64Kodla(cift->ozel));
  Yaz(Yol("anahtar"), std::string(eskiAnahtar.begin(), eskiAnahtar.end()));
  const Baytlar eskiKurulum = eskiBicimdeKoru(sir, "eski-kurulum");
  Yaz(Yol("kurulum"), std::string(eskiKurulum.begin(), eskiKurulum.end()));
  auto eski = Yukle(dizin_);
  ASSERT_TRUE(eski) << eski.hata().Metin();
  EXPECT_EQ((*eski)->Genel(), cift->genel);
  auto ozet = (*eski)->KurulumAnahtariOzeti();
  ASSERT_TRUE(ozet) << ozet.hata().Metin();
  EXPECT_EQ(*ozet, protokol::AnahtarOzeti("eski-kurulum"));

  // Written now: version 2, and a file moved into the other role's place does not open.
  ASSERT_TRUE((*eski)->KurulumAnahtariKaydet("yeni-kurulum"));
  const Baytlar kurulum = Oku(Yol("kurulum"));
  ASSERT_FALSE(kurulum.empty());
  EXPECT_EQ(kurulum[0], 2);
  auto yanlisRol = ic::YerelKoruyucu()->Coz(kurulum, "anahtar");
  ASSERT_FALSE(yanlisRol);
  EXPECT_TRUE(ic::KorumaAcilamaz(yanlisRol.hata()));
  EXPECT_EQ(Coz(kurulum, "kurulum"), "yeni-kurulum");
  Yaz(Yol("anahtar"), std::string(kurulum.begin(), kurulum.end()));
  auto tasinmis = Yukle(dizin_);
  ASSERT_FALSE(tasinmis);
  EXPECT_TRUE(AcilamazAnahtar(tasinmis.hata())) << tasinmis.hata().Metin();
}

TEST_F(KorumaLinuxTest, AcilamazAnahtarYalnizKaliciHatalarda) {
  ASSERT_TRUE(Yukle(dizin_));
  // The master secret is gone: the key can never open again.
  fs::remove_all(kok_ / "ayar");
  auto kayip = Yukle(dizin_);
  ASSERT_FALSE(kayip);
  EXPECT_TRUE(AcilamazAnahtar(kayip.hata())) << kayip.hata().Metin();
  EXPECT_NE(kayip.hata().Metin().find("anahtar: ana sır yok"), std::string::npos) << kayip.hata().Metin();
  // Damaged content, a short blob, an unknown version: the same.
  for (const std::string& icerik : {std::string("kısa"), std::string(60, '\x09'), Koru("bozuk özel anahtar")}) {
    Yaz(Yol("anahtar"), icerik);
    auto bozuk = Yukle(dizin_);
    ASSERT_FALSE(bozuk);
    EXPECT_TRUE(AcilamazAnahtar(bozuk.hata())) << bozuk.hata().Metin();
  }
  // A file that cannot be read now, or an unsafe directory, is no reason to replace the key.
  fs::remove(Yol("anahtar"));
  fs::create_symlink("/dev/zero", Yol("anahtar"));
  auto baglanti = Yukle(dizin_);
  ASSERT_FALSE(baglanti);
  EXPECT_NE(baglanti.hata().Metin().find("anahtar: okunamadı: "), std::string::npos) << baglanti.hata().Metin();
  EXPECT_FALSE(AcilamazAnahtar(baglanti.hata()));
}

TEST_F(KorumaLinuxTest, GuvensizDizinReddedilir) {
  ASSERT_TRUE(Yukle(dizin_));
  const Baytlar asil = Oku(Yol("anahtar"));
  fs::permissions(dizin_, fs::perms::all);
  for (auto sonuc : {Yukle(dizin_), Yenile(dizin_)}) {
    ASSERT_FALSE(sonuc);
    EXPECT_EQ(sonuc.hata().Metin(), "anahtar: dizin güvenli değil: " + dizin_ + ": başkalarınca yazılabilir (mod 0777)");
    EXPECT_FALSE(AcilamazAnahtar(sonuc.hata()));
  }
  EXPECT_EQ(Oku(Yol("anahtar")), asil);
  fs::permissions(dizin_, fs::perms::owner_all);
  ASSERT_TRUE(Yukle(dizin_));

  // The master secret's folder as well.
  const fs::path ayar = kok_ / "ayar" / "VelnorVori";
  fs::permissions(ayar, fs::perms::owner_all | fs::perms::group_write);
  auto ayarAcik = Yenile(dizin_);
  ASSERT_FALSE(ayarAcik);
  EXPECT_NE(ayarAcik.hata().Metin().find(ayar.string() + ": başkalarınca yazılabilir (mod 0720)"), std::string::npos)
      << ayarAcik.hata().Metin();
  fs::permissions(ayar, fs::perms::owner_all);

  // Another user's folder (only root can make one here).
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chown(dizin_.c_str(), 4242, 4242), 0);
  auto baskasi = Yukle(dizin_);
  ASSERT_FALSE(baskasi);
  EXPECT_EQ(baskasi.hata().Metin(), "anahtar: dizin güvenli değil: " + dizin_ + ": başka bir kullanıcıya ait (uid 4242)");
}

TEST_F(KorumaLinuxTest, ArtikGeciciDosyalarSilinir) {
  ASSERT_TRUE(Yukle(dizin_));
  // The secret's folder as a process that has not used it yet finds it after a kill: a second
  // name of the live secret, a half-written one.
  const fs::path ayar = kok_ / "kopya" / "VelnorVori";
  fs::create_directories(ayar.parent_path());
  fs::copy(kok_ / "ayar" / "VelnorVori", ayar);
  fs::permissions(ayar, fs::perms::owner_all);
  AyarDiziniSec("kopya");
  const Baytlar sir = Oku(ayar / "ana-sir");
  fs::create_hard_link(ayar / "ana-sir", ayar / "ana-sir.Ab12Cd");
  Yaz(ayar / "ana-sir.x9Y8z7", "yarım");
  Yaz(ayar / "ana-sir.baska-ad", "dokunulmaz");

  // The first use of the secret in that folder removes them.
  auto ring = Yukle(dizin_);
  ASSERT_TRUE(ring) << ring.hata().Metin();
  EXPECT_FALSE(fs::exists(ayar / "ana-sir.Ab12Cd"));
  EXPECT_FALSE(fs::exists(ayar / "ana-sir.x9Y8z7"));
  EXPECT_TRUE(fs::exists(ayar / "ana-sir.baska-ad"));
  EXPECT_EQ(Oku(ayar / "ana-sir"), sir);
  EXPECT_EQ(fs::hard_link_count(ayar / "ana-sir"), 1u);

  // Creating a secret leaves exactly one name behind.
  AyarDiziniSec("ikinci");
  ASSERT_TRUE(Yenile(dizin_));
  std::size_t adlar = 0;
  for (const auto& g : fs::directory_iterator(kok_ / "ikinci" / "VelnorVori")) {
    ++adlar;
    EXPECT_EQ(g.path().filename(), "ana-sir");
  }
  EXPECT_EQ(adlar, 1u);
  EXPECT_EQ(fs::hard_link_count(kok_ / "ikinci" / "VelnorVori" / "ana-sir"), 1u);
}

// The Secret Service: this test runs the binary again inside a session bus of its own with a
// gnome-keyring daemon that the test unlocks, and the inner test below does the work there.
TEST_F(KorumaLinuxTest, GizliServisteAnaSir) {
  if (OturumVeriYoluTesti()) GTEST_SKIP() << "the inner run";
  if (std::system("command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null") != 0) {
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
  }
  const fs::path calisma = kok_ / "calisma";
  fs::create_directories(calisma);
  fs::permissions(calisma, fs::perms::owner_all);
  char program[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
  const fs::path cikti = kok_ / "ic-cikti";
  std::ostringstream komut;
  komut << "cd '" << kok_.string() << "' && env HOME='" << (kok_ / "ev").string() << "' XDG_RUNTIME_DIR='"
        << calisma.string() << "' YORVEL_TEST_GIZLI_SERVIS=1 dbus-run-session -- sh -c "
        << "'printf parola | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "
        << "exec \"$0\" --gtest_filter=GizliServisIcinde.*' '" << program << "' >'" << cikti.string() << "' 2>&1";
  const int durum = std::system(komut.str().c_str());
  const Baytlar yazilan = Oku(cikti);
  const std::string metin(yazilan.begin(), yazilan.end());
  EXPECT_EQ(durum, 0) << metin;
  EXPECT_NE(metin.find("[  PASSED  ] 1 test"), std::string::npos) << metin;
  EXPECT_EQ(metin.find("SKIPPED"), std::string::npos) << metin;
}

class GizliServisIcinde : public GeciciEvTest {
 protected:
  void SetUp() override {
    const char* adres = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!OturumVeriYoluTesti() || adres == nullptr) GTEST_SKIP() << "run by KorumaLinuxTest.GizliServisteAnaSir";
    veriYolu_ = adres;
    GeciciEvTest::SetUp();
  }
  void VeriYolu(bool var) {
    if (var) {
      OrtamAyarla("DBUS_SESSION_BUS_ADDRESS", veriYolu_);
    } else {
      OrtamSil("DBUS_SESSION_BUS_ADDRESS");
    }
  }
  Baytlar ServistekiSir() {
    ic::AnaSir sir{};
    auto bulundu = ic::ServistenOku(sir);
    EXPECT_TRUE(bulundu && *bulundu) << (bulundu ? "yok" : bulundu.hata().Metin());
    return Baytlar(sir.begin(), sir.end());
  }
  std::string veriYolu_;
};

TEST_F(GizliServisIcinde, DosyaTasinirServisKullanilir) {
  const fs::path dosya = kok_ / "ayar" / "VelnorVori" / "ana-sir";
  // Before the session had a keyring the secret went to the file.
  VeriYolu(false);
  auto ilk = Yukle(dizin_);
  ASSERT_TRUE(ilk) << ilk.hata().Metin();
  ASSERT_TRUE((*ilk)->KurulumAnahtariKaydet("kurum"));
  const Baytlar dosyaSirri = Oku(dosya);
  ASSERT_EQ(dosyaSirri.size(), 32u);

  // With the keyring: the first use moves the secret there and removes the file.
  VeriYolu(true);
  auto tasindi = Yukle(dizin_);
  ASSERT_TRUE(tasindi) << tasindi.hata().Metin();
  EXPECT_EQ((*tasindi)->Genel(), (*ilk)->Genel());
  EXPECT_FALSE(fs::exists(dosya));
  EXPECT_EQ(ServistekiSir(), dosyaSirri);
  ASSERT_TRUE(Yenile(dizin_));
  EXPECT_FALSE(fs::exists(dosya));  // writing uses the keyring's secret, no file again
  auto ozet = (*tasindi)->KurulumAnahtariOzeti();
  ASSERT_TRUE(ozet) << ozet.hata().Metin();
  EXPECT_EQ(*ozet, protokol::AnahtarOzeti("kurum"));

  // Without the keyring the secret is out of reach: the key cannot be opened, and that is lasting.
  VeriYolu(false);
  auto disarida = Yukle(dizin_);
  ASSERT_FALSE(disarida);
  EXPECT_TRUE(AcilamazAnahtar(disarida.hata())) << disarida.hata().Metin();

  // A key written meanwhile under a new file secret still opens once the keyring is back; the file
  // whose secret differs from the keyring's is kept.
  auto disaridaYeni = Yenile(dizin_);
  ASSERT_TRUE(disaridaYeni) << disaridaYeni.hata().Metin();
  ASSERT_TRUE(fs::exists(dosya));
  VeriYolu(true);
  auto geri = Yukle(dizin_);
  ASSERT_TRUE(geri) << geri.hata().Metin();
  EXPECT_EQ((*geri)->Genel(), (*disaridaYeni)->Genel());
  EXPECT_TRUE(fs::exists(dosya));
  EXPECT_EQ(ServistekiSir(), dosyaSirri);

  // This program's main registers as the agent's does, so the reads and writes above went through
  // copies of it. A copy answers into a pipe only: never onto a terminal or into a file.
  char program[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
  const std::string kopya = "'" + std::string(program) + "' --yorvel-gizli-servis-okuyucusu";
  FILE* boru = ::popen(kopya.c_str(), "r");
  ASSERT_NE(boru, nullptr);
  std::string yanit;
  for (int c; (c = std::fgetc(boru)) != EOF;) yanit.push_back(static_cast<char>(c));
  EXPECT_EQ(::pclose(boru), 0);
  EXPECT_EQ(yanit, "1 " + protokol::Base64Kodla(dosyaSirri) + "\n");
  const fs::path yanitDosyasi = kok_ / "yanit";
  EXPECT_NE(std::system((kopya + " >'" + yanitDosyasi.string() + "'").c_str()), 0);
  EXPECT_EQ(fs::file_size(yanitDosyasi), 0u);
}

}  // namespace
}  // namespace yorvel::anahtar::test
