// The platform's data protection and the default key directory.
#include <gtest/gtest.h>

#include <span>

#include "anahtar/anahtar.h"
#include "anahtar/koruma.h"
#include "fikstur.h"

namespace yorvel::anahtar::test {
namespace {

using KorumaTest = GeciciEvTest;

// Protecting the same text twice must give two different blobs that both decode back to it, and
// neither may contain the plaintext.
TEST_F(KorumaTest, KorunanGeriCozulurAmaAcikMetniTasimaz) {
  const std::string duz = "gizli düz metin, bir anahtarın base64 biçimi gibi";
  const Baytlar blob1 = [&] { auto b = ic::YerelKoruyucu()->Koru(Baytlari(duz), "anahtar"); return b ? *b : Baytlar{}; }();
  const Baytlar blob2 = [&] { auto b = ic::YerelKoruyucu()->Koru(Baytlari(duz), "anahtar"); return b ? *b : Baytlar{}; }();
  ASSERT_FALSE(blob1.empty());
  EXPECT_FALSE(Iceriyor(blob1, duz));
  EXPECT_NE(blob1, blob2);  // a fresh nonce every time
  EXPECT_EQ(Coz(blob1), duz);
  EXPECT_EQ(Coz(blob2), duz);
}

TEST_F(KorumaTest, DegistirilmisVeyaKisaltilmisKorumaCozulmez) {
  if (!kLinux) GTEST_SKIP() << "the layout of the blob is the Linux protection's";
  const std::string duz(88, 'A');
  auto blob = ic::YerelKoruyucu()->Koru(Baytlari(duz), "anahtar");
  ASSERT_TRUE(blob) << blob.hata().Metin();
  // Layout: one version byte, a 12-byte nonce, ciphertext as long as the text and a 16-byte tag,
  // so 88 bytes of text give 117.
  ASSERT_EQ(blob->size(), 1 + 12 + duz.size() + 16);

  const struct {
    const char* ad;
    std::size_t konum;  // byte to flip
  } degisiklikler[] = {{"sürüm", 0}, {"nonce", 5}, {"şifreli metin", 40}, {"etiket", blob->size() - 1}};
  // Offsets 0, 5, 40 and the last byte fall in the version, nonce, ciphertext (bytes 13 to 100)
  // and tag, and any single flipped bit must make decoding fail.
  for (const auto& d : degisiklikler) {
    SCOPED_TRACE(d.ad);
    Baytlar bozuk = *blob;
    bozuk[d.konum] ^= 0x20;
    EXPECT_FALSE(ic::YerelKoruyucu()->Coz(bozuk, "anahtar"));
  }
  // 28 is one byte under version, nonce and tag together (29), so even an empty ciphertext cannot
  // fit, and size minus 1 drops one tag byte.
  for (std::size_t boy : {std::size_t{1}, std::size_t{28}, blob->size() - 1}) {
    SCOPED_TRACE(boy);
    EXPECT_FALSE(ic::YerelKoruyucu()->Coz(BaytGorunum(*blob).first(boy), "anahtar"));
  }
}

// Decoding never creates the master secret; the first protection creates a 32-byte one, and later
// protections reuse it.
TEST_F(KorumaTest, AnaSirYalnizKorurkenOlusturulur) {
  if (!kLinux) GTEST_SKIP() << "the master secret is the Linux protection's";
  const fs::path sir = kok_ / "ayar" / "VelnorVori" / "ana-sir";
  // Arbitrary 40 bytes fail to decode, and that failure leaves no secret file behind.
  EXPECT_FALSE(ic::YerelKoruyucu()->Coz(Baytlar(40, 1), "anahtar"));
  EXPECT_FALSE(fs::exists(sir));

  auto blob = ic::YerelKoruyucu()->Koru(Baytlari("x"), "anahtar");
  ASSERT_TRUE(blob) << blob.hata().Metin();
  const Baytlar ilkSir = Oku(sir);
  EXPECT_EQ(ilkSir.size(), 32u);
  ASSERT_TRUE(ic::YerelKoruyucu()->Koru(Baytlari("y"), "anahtar"));
  EXPECT_EQ(Oku(sir), ilkSir);  // kept, not replaced

  // A damaged secret is an error, not a reason to make a new one.
  Yaz(sir, "kısa");
  // With a damaged secret both directions fail, and the file keeps its damaged content.
  EXPECT_FALSE(ic::YerelKoruyucu()->Koru(Baytlari("z"), "anahtar"));
  EXPECT_FALSE(ic::YerelKoruyucu()->Coz(*blob, "anahtar"));
  const Baytlar sonra = Oku(sir);
  EXPECT_EQ(std::string(sonra.begin(), sonra.end()), "kısa");
}

// On Linux an absolute XDG_DATA_HOME wins; a relative, empty or unset one falls back to
// HOME/.local/share, and with no usable HOME the result is an error. On Windows only LOCALAPPDATA
// counts.
TEST_F(KorumaTest, VarsayilanDizin) {
  const std::string ev = (kok_ / "ev").string();
  const std::string veri = (kok_ / "veri").string();
  const std::string yerel = (kok_ / "yerel").string();
  struct Durum {
    const char* ad;
    const char* xdgVeri;  // nullptr: unset
    const char* ev;
    const char* yerel;
    std::string beklenen;  // empty: the error below
  };
  const Durum linuxDurumlari[] = {
      {"XDG_DATA_HOME", veri.c_str(), ev.c_str(), nullptr, veri + "/VelnorVori"},
      {"göreli XDG_DATA_HOME sayılmaz", "goreli/yol", ev.c_str(), nullptr, ev + "/.local/share/VelnorVori"},
      {"boş XDG_DATA_HOME", "", ev.c_str(), nullptr, ev + "/.local/share/VelnorVori"},
      {"XDG_DATA_HOME yok", nullptr, ev.c_str(), nullptr, ev + "/.local/share/VelnorVori"},
      {"hiçbiri", nullptr, nullptr, nullptr, ""},
      {"boş HOME", nullptr, "", nullptr, ""},
  };
  const Durum windowsDurumlari[] = {
      {"LOCALAPPDATA", nullptr, nullptr, yerel.c_str(), yerel + "\\VelnorVori"},
      {"LOCALAPPDATA yok", nullptr, ev.c_str(), nullptr, ""},
      {"boş LOCALAPPDATA", nullptr, ev.c_str(), "", ""},
  };
  const std::string hata = kLinux ? "anahtar: XDG_DATA_HOME ve HOME tanımsız" : "anahtar: LOCALAPPDATA tanımsız";
  // A null value unsets the variable, so unset and empty are tested as separate cases.
  auto ayarla = [](const char* ad, const char* deger) {
    if (deger == nullptr) {
      OrtamSil(ad);
    } else {
      OrtamAyarla(ad, deger);
    }
  };
  // Only the running platform's table is used, and every case sets all three variables so nothing
  // leaks from the case before.
  const auto durumlar =
      kLinux ? std::span<const Durum>(linuxDurumlari) : std::span<const Durum>(windowsDurumlari);
  for (const Durum& d : durumlar) {
    SCOPED_TRACE(d.ad);
    ayarla("XDG_DATA_HOME", d.xdgVeri);
    ayarla("HOME", d.ev);
    ayarla("LOCALAPPDATA", d.yerel);
    auto dizin = VarsayilanDizin();
    // An empty expected path marks a case that must fail with the platform's error text.
    if (d.beklenen.empty()) {
      ASSERT_FALSE(dizin);
      EXPECT_EQ(dizin.hata().Metin(), hata);
    } else {
      ASSERT_TRUE(dizin) << dizin.hata().Metin();
      EXPECT_EQ(*dizin, d.beklenen);
    }
  }
}

}  // namespace
}  // namespace yorvel::anahtar::test
