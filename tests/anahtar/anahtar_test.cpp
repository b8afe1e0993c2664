// The key store over the real file system and protection of the platform.
#include "anahtar/anahtar.h"

#include <gtest/gtest.h>

#include "anahtar/depo.h"
#include "fikstur.h"
#include "protokol/base64.h"
#include "protokol/imza.h"

namespace yorvel::anahtar::test {
namespace {

using AnahtarTest = GeciciEvTest;

// Fails the current test with the store's error text and returns null, so the caller's ASSERT_TRUE
// stops the test instead of dereferencing a missing ring.
std::shared_ptr<const Anahtarlik> yukleTamam(const std::string& dizin) {
  auto ring = Yukle(dizin);
  EXPECT_TRUE(ring) << ring.hata().Metin();
  return ring ? *ring : nullptr;
}

// Prefix test: rfind starting at position 0 can only match there, so the result is 0 exactly when
// the text begins with onek.
bool metinBasliyor(const Hata& h, std::string_view onek) {
  return h.Metin().rfind(onek, 0) == 0;
}

// The first load creates the directory and the key, and a second load over the same directory must
// return the same public key instead of generating another.
TEST_F(AnahtarTest, IlkBaslangicDiziniVeAnahtariOlusturur_SonrakiAyniKimligiYukler) {
  auto ilk = yukleTamam(dizin_);
  ASSERT_TRUE(ilk);
  EXPECT_EQ(ilk->Dizin(), dizin_);
  // A 32-byte public key is 10 full base64 groups plus 2 leftover bytes, which gives 40 + 4 = 44
  // characters ending in a single '=' pad.
  EXPECT_EQ(ilk->Pubkey().size(), 44u);
  EXPECT_EQ(ilk->Pubkey().back(), '=');
  EXPECT_EQ(ilk->Pubkey(), protokol::PubkeyKodla(ilk->Genel()));
  auto ozet = ilk->KurulumAnahtariOzeti();
  ASSERT_TRUE(ozet) << ozet.hata().Metin();
  // An empty digest means no setup key has been stored yet.
  EXPECT_EQ(*ozet, "");

  ASSERT_TRUE(fs::is_regular_file(Yol("anahtar")));
  // No anahtar.tmp may remain beside the finished key file.
  EXPECT_FALSE(fs::exists(Yol("anahtar.tmp")));
  if (kLinux) {
    EXPECT_EQ(fs::status(dizin_).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(Yol("anahtar")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The master secret lives outside the key directory, owner-only as well.
    const fs::path sir = kok_ / "ayar" / "VelnorVori" / "ana-sir";
    EXPECT_EQ(fs::file_size(sir), 32u);
    EXPECT_EQ(fs::status(sir).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(sir.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  }

  auto ikinci = yukleTamam(dizin_);
  ASSERT_TRUE(ikinci);
  EXPECT_EQ(ikinci->Genel(), ilk->Genel());
  EXPECT_EQ(ikinci->Pubkey(), ilk->Pubkey());
}

// Decoding the protected file yields base64 of seed and public key, 64 bytes as 88 characters, and
// neither that text nor its seed portion may appear in the raw file.
TEST_F(AnahtarTest, AnahtarDosyasiOzelAnahtariAcikMetinTutmaz) {
  auto ring = yukleTamam(dizin_);
  ASSERT_TRUE(ring);
  const Baytlar dosya = Oku(Yol("anahtar"));
  const std::string duz = Coz(dosya);
  ASSERT_EQ(duz.size(), 88u);  // base64 of seed and public key, no line end
  auto ozel = protokol::Base64Coz(duz);
  ASSERT_TRUE(ozel);
  // Bytes 32 to 63 of the decoded key must equal the ring's public key.
  EXPECT_TRUE(std::equal(ring->Genel().begin(), ring->Genel().end(), ozel->begin() + 32));
  EXPECT_FALSE(Iceriyor(dosya, duz));
  // 42 characters carry 252 of the seed's 256 bits and the 43rd carries its last four, so this
  // prefix covers the whole seed.
  EXPECT_FALSE(Iceriyor(dosya, duz.substr(0, 43)));  // the seed's part of the text
}

TEST_F(AnahtarTest, ImzaGenelAnahtarlaDogrulanir) {
  auto ring = yukleTamam(dizin_);
  ASSERT_TRUE(ring);
  const std::string mesaj = "meydan mesajı";
  auto imza = ring->Imzala(Baytlari(mesaj));
  ASSERT_TRUE(imza) << imza.hata().Metin();
  EXPECT_EQ(imza->size(), 88u);
  EXPECT_TRUE(protokol::ImzaDogrula(ring->Genel(), Baytlari(mesaj), *imza));
  // The same signature must fail for another message, so the check does not accept everything.
  EXPECT_FALSE(protokol::ImzaDogrula(ring->Genel(), Baytlari("başka mesaj"), *imza));

  // The reloaded ring signs under the same identity.
  auto yeniden = yukleTamam(dizin_);
  ASSERT_TRUE(yeniden);
  auto imza2 = yeniden->Imzala(Baytlari(mesaj));
  ASSERT_TRUE(imza2);
  EXPECT_TRUE(protokol::ImzaDogrula(ring->Genel(), Baytlari(mesaj), *imza2));
}

// KurulumAnahtariKaydet returns the stored digest, and after Yenile the new ring must report that
// same digest while holding a different identity.
TEST_F(AnahtarTest, YenileKimligiDegistirirKurulumAnahtariniKorur) {
  auto eski = yukleTamam(dizin_);
  ASSERT_TRUE(eski);
  auto kayit = eski->KurulumAnahtariKaydet("kurum-anahtari");
  ASSERT_TRUE(kayit) << kayit.hata().Metin();

  auto yeni = Yenile(dizin_);
  ASSERT_TRUE(yeni) << yeni.hata().Metin();
  EXPECT_NE((*yeni)->Genel(), eski->Genel());
  EXPECT_NE((*yeni)->Pubkey(), eski->Pubkey());
  EXPECT_EQ((*yeni)->Pubkey().size(), 44u);
  auto ozet = (*yeni)->KurulumAnahtariOzeti();
  ASSERT_TRUE(ozet);
  EXPECT_EQ(*ozet, *kayit);
  // The old ring still signs under its own key; the store now loads the new one.
  EXPECT_TRUE(eski->Imzala(Baytlari("x")));
  auto sonra = yukleTamam(dizin_);
  ASSERT_TRUE(sonra);
  EXPECT_EQ(sonra->Genel(), (*yeni)->Genel());
}

TEST_F(AnahtarTest, SatirSonluVeBoslukluDuzMetinYuklenir) {
  auto ring = yukleTamam(dizin_);
  ASSERT_TRUE(ring);
  const std::string duz = Coz(Oku(Yol("anahtar")));
  // Trailing LF, trailing CRLF, and leading space and tab with two trailing newlines: each is
  // reprotected and must load to the same public key.
  for (const std::string& bicim : {duz + "\n", duz + "\r\n", " \t" + duz + "\n\n"}) {
    Yaz(Yol("anahtar"), Koru(bicim));
    auto yeniden = Yukle(dizin_);
    ASSERT_TRUE(yeniden) << yeniden.hata().Metin();
    EXPECT_EQ((*yeniden)->Genel(), ring->Genel());
  }
}

// Damaged content: the format error, and the file stays exactly as it was.
TEST_F(AnahtarTest, BozukAnahtarDosyasiBicimHatasiVerirVeDegistirilmez) {
  auto ring = yukleTamam(dizin_);
  ASSERT_TRUE(ring);
  auto ozel = protokol::Base64Coz(Coz(Oku(Yol("anahtar"))));
  ASSERT_TRUE(ozel);
  Baytlar yabanciGenel = *ozel;
  // Byte 40 falls in the public-key half (bytes 32 to 63), so the seed stays intact but no longer
  // matches the stored public key.
  yabanciGenel[40] ^= 0x01;  // second half no longer the public key of the seed
  // One byte short of the 64-byte key, and one byte over it with every byte set to 7.
  const std::string kisa = protokol::Base64Kodla(BaytGorunum(*ozel).first(63));
  const std::string uzun = protokol::Base64Kodla(Baytlar(65, 7));
  std::string urlGuvenli = protokol::Base64Kodla(*ozel);
  std::replace(urlGuvenli.begin(), urlGuvenli.end(), '+', '-');
  std::replace(urlGuvenli.begin(), urlGuvenli.end(), '/', '_');
  // If the standard encoding has neither '+' nor '/', the replacements change nothing, so a '-' is
  // forced at the front to make sure a URL-alphabet character is present.
  if (urlGuvenli == protokol::Base64Kodla(*ozel)) urlGuvenli[0] = '-';

  const struct {
    const char* ad;
    std::string dosya;  // raw bytes of the key file
  } durumlar[] = {
      {"sıfır bayt", ""},
      {"korunmuş boş metin", Koru(" \n")},
      {"base64 değil", Koru("bu bir anahtar değil")},
      {"63 bayt", Koru(kisa)},
      {"65 bayt", Koru(uzun)},
      {"url alfabesi", Koru(urlGuvenli)},
      {"ikinci yarı tohumun genel anahtarı değil", Koru(protokol::Base64Kodla(yabanciGenel))},
  };
  // Every case must give the same format error and leave the file byte-for-byte as written, so a
  // damaged key is never replaced by a fresh one.
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    Yaz(Yol("anahtar"), d.dosya);
    auto sonuc = Yukle(dizin_);
    ASSERT_FALSE(sonuc);
    EXPECT_EQ(sonuc.hata().Metin(), "anahtar: özel anahtar biçimi bozuk");
    const Baytlar sonra = Oku(Yol("anahtar"));
    EXPECT_EQ(std::string(sonra.begin(), sonra.end()), d.dosya);
  }
}

// Bytes that are not protection output fail while being unprotected, before any format check, and
// the error begins with the decode prefix.
TEST_F(AnahtarTest, CozulemeyenAnahtarDosyasiDegistirilmez) {
  auto ring = yukleTamam(dizin_);
  ASSERT_TRUE(ring);
  const Baytlar asil = Oku(Yol("anahtar"));

  Yaz(Yol("anahtar"), "korunmamış çöp baytlar, hiçbir korumanın çıktısı değil");
  auto cop = Yukle(dizin_);
  ASSERT_FALSE(cop);
  EXPECT_TRUE(metinBasliyor(cop.hata(), "anahtar: çözülemedi: ")) << cop.hata().Metin();

  if (!kLinux) return;  // one Windows user only under test
  // Another user or machine: another master secret.
  Yaz(Yol("anahtar"), std::string(asil.begin(), asil.end()));
  // Pointing XDG_CONFIG_HOME elsewhere selects a different master secret, so the genuine key file
  // no longer decodes and must remain intact.
  AyarDiziniSec("baska-kullanici");
  auto yabanci = Yukle(dizin_);
  ASSERT_FALSE(yabanci);
  EXPECT_TRUE(metinBasliyor(yabanci.hata(), "anahtar: çözülemedi: ")) << yabanci.hata().Metin();
  EXPECT_EQ(Oku(Yol("anahtar")), asil);
  // Unprotecting never creates a master secret.
  EXPECT_FALSE(fs::exists(kok_ / "baska-kullanici"));
}

// The steps run in order on one file: the second replaces the first, and the last three either
// delete a stored key or find nothing to delete.
TEST_F(AnahtarTest, KurulumAnahtariKirpilirSaklanirSilinir) {
  auto ring = yukleTamam(dizin_);
  ASSERT_TRUE(ring);
  const std::string gizli = "kurum-7f3a9c-gizli-kurulum-anahtari";
  const struct {
    const char* ad;
    std::string girdi;
    std::string ozet;  // expected digest, also from KurulumAnahtariOzeti afterwards
    bool dosyaVar;
  } adimlar[] = {
      {"boşluklar kırpılır", "  \t" + gizli + " \r\n", protokol::AnahtarOzeti(gizli), true},
      {"yenisi eskisinin yerine", "ikinci", protokol::AnahtarOzeti("ikinci"), true},
      {"yalnız boşluk siler", " \n\t ", "", false},
      {"dosya yokken de silmek hata değil", "   ", "", false},
      {"boş metin", "", "", false},
  };
  for (const auto& a : adimlar) {
    SCOPED_TRACE(a.ad);
    auto ozet = ring->KurulumAnahtariKaydet(a.girdi);
    ASSERT_TRUE(ozet) << ozet.hata().Metin();
    EXPECT_EQ(*ozet, a.ozet);
    EXPECT_EQ(fs::exists(Yol("kurulum")), a.dosyaVar);
    EXPECT_FALSE(fs::exists(Yol("kurulum.tmp")));
    auto okunan = ring->KurulumAnahtariOzeti();
    ASSERT_TRUE(okunan) << okunan.hata().Metin();
    EXPECT_EQ(*okunan, a.ozet);
  }

  // The stored file holds the secret only in protected form, under the role "kurulum" and not the
  // default role.
  ASSERT_TRUE(ring->KurulumAnahtariKaydet(gizli));
  const Baytlar dosya = Oku(Yol("kurulum"));
  EXPECT_FALSE(Iceriyor(dosya, gizli));
  EXPECT_EQ(Coz(dosya, "kurulum"), gizli);
}

TEST_F(AnahtarTest, HataMetinleri) {
  EXPECT_EQ(Yukle("").hata().Metin(), "anahtar: dizin boş");
  EXPECT_EQ(Yenile("").hata().Metin(), "anahtar: dizin boş");

  Yaz(kok_ / "dosya", "bir dosya, dizin değil");
  // Any path under a regular file cannot be created, and both Yukle and Yenile must report this.
  const std::string altDizin = (kok_ / "dosya" / "VelnorVori").string();
  for (auto sonuc : {Yukle(altDizin), Yenile(altDizin)}) {
    ASSERT_FALSE(sonuc);
    EXPECT_TRUE(metinBasliyor(sonuc.hata(), "anahtar: dizin oluşturulamadı: ")) << sonuc.hata().Metin();
  }

  // A directory where a file should be: unreadable, undeletable.
  fs::create_directories(Yol("anahtar"));
  auto okunamadi = Yukle(dizin_);
  ASSERT_FALSE(okunamadi);
  EXPECT_TRUE(metinBasliyor(okunamadi.hata(), "anahtar: okunamadı: ")) << okunamadi.hata().Metin();
  fs::remove(Yol("anahtar"));
  // A named pipe in its place must not hang the start.
  if (AdliBoruOlustur(Yol("anahtar").string())) {
    auto boru = Yukle(dizin_);
    ASSERT_FALSE(boru);
    EXPECT_TRUE(metinBasliyor(boru.hata(), "anahtar: okunamadı: ")) << boru.hata().Metin();
    fs::remove(Yol("anahtar"));
  }

  auto ring = yukleTamam(dizin_);
  ASSERT_TRUE(ring);
  // A non-empty directory named kurulum makes reading the setup key fail and makes deleting it
  // fail too.
  fs::create_directories(Yol("kurulum") / "icerik");
  auto okuma = ring->KurulumAnahtariOzeti();
  ASSERT_FALSE(okuma);
  EXPECT_TRUE(metinBasliyor(okuma.hata(), "anahtar: kurulum okunamadı: ")) << okuma.hata().Metin();
  auto silme = ring->KurulumAnahtariKaydet(" ");
  ASSERT_FALSE(silme);
  EXPECT_TRUE(metinBasliyor(silme.hata(), "anahtar: kurulum silinemedi: ")) << silme.hata().Metin();
  fs::remove_all(Yol("kurulum"));

  // A plain file that is not protection output fails at decoding, with a prefix distinct from the
  // read error.
  Yaz(Yol("kurulum"), "korunmamış çöp");
  auto cozme = ring->KurulumAnahtariOzeti();
  ASSERT_FALSE(cozme);
  EXPECT_TRUE(metinBasliyor(cozme.hata(), "anahtar: kurulum çözülemedi: ")) << cozme.hata().Metin();
}

}  // namespace
}  // namespace yorvel::anahtar::test
