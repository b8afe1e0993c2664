// Replacing a key file: a failure at any step leaves the previous file and no temporary file, and
// a temporary file left over from a crash does no harm.
#include <gtest/gtest.h>

#include "anahtar/anahtar.h"
#include "anahtar/depo.h"
#include "fikstur.h"

namespace yorvel::anahtar::test {
namespace {

// Which step fails: koruma at encryption, yazma while writing the temporary file, tasima at the
// final move; both fakes get the same value, so one fault drives the pair.
enum class Ariza { koruma, yazma, tasima };

// The real file system, with one step made to fail.
class ArizaliDosyalar final : public ic::Dosyalar {
 public:
  explicit ArizaliDosyalar(Ariza a) : ariza_(a) {}
  Hata DizinOlustur(const std::string& yol) override { return gercek_->DizinOlustur(yol); }
  Beklenen<Baytlar> Oku(const std::string& yol) override { return gercek_->Oku(yol); }
  // Each call goes to the real file system except the chosen fault; adim is an out-parameter that
  // tells the caller which step failed.
  Hata Degistir(const std::string& yol, BaytGorunum veri, platform::DegistirmeAdimi& adim) override {
    if (ariza_ == Ariza::yazma) {
      // A half-written temporary file, then a full disk.
      const std::string_view yarim(reinterpret_cast<const char*>(veri.data()), veri.size() / 2);
      // The real DosyaDegistir runs with a writer that appends half the bytes and then reports an
      // error, so the real code has to clean up the temporary file itself.
      return platform::DosyaDegistir(
          yol, ic::kAnahtarDegistirme,
          [&](const platform::DosyayaEkle& ekle) {
            (void)ekle(yarim);
            return Hata::Yeni("disk dolu");
          },
          &adim);
    }
    // Fails at the move step before anything reaches the disk, so only the caller's handling of a
    // tasima failure is tested.
    if (ariza_ == Ariza::tasima) {
      adim = platform::DegistirmeAdimi::tasima;
      return Hata::Yeni("erişim engellendi");
    }
    return gercek_->Degistir(yol, veri, adim);
  }
  Hata Sil(const std::string& yol) override { return gercek_->Sil(yol); }

 private:
  Ariza ariza_;
  std::shared_ptr<ic::Dosyalar> gercek_ = ic::YerelDosyalar();
};

class ArizaliKoruyucu final : public ic::Koruyucu {
 public:
  explicit ArizaliKoruyucu(Ariza a) : ariza_(a) {}
  Beklenen<Baytlar> Koru(BaytGorunum duz, std::string_view rol) override {
    // Only the koruma fault fails here; Coz always forwards, so a ring can still be loaded through
    // these services.
    if (ariza_ == Ariza::koruma) return Hata::Yeni("koruma yok");
    return gercek_->Koru(duz, rol);
  }
  Beklenen<Baytlar> Coz(BaytGorunum blob, std::string_view rol) override { return gercek_->Coz(blob, rol); }

 private:
  Ariza ariza_;
  std::shared_ptr<ic::Koruyucu> gercek_ = ic::YerelKoruyucu();
};

using YazmaTest = GeciciEvTest;

TEST_F(YazmaTest, BasarisizYazmaEskiDosyayiBirakirGeciciDosyaKalmaz) {
  const struct {
    Ariza ariza;
    const char* hata;
  } durumlar[] = {
      {Ariza::koruma, "anahtar: şifrelenemedi: koruma yok"},
      {Ariza::yazma, "anahtar: yazılamadı: disk dolu"},
      {Ariza::tasima, "anahtar: taşınamadı: erişim engellendi"},
  };
  // A first save through the real services gives the reference bytes that every failing case must
  // leave exactly in place.
  auto ring = Yukle(dizin_);
  ASSERT_TRUE(ring) << ring.hata().Metin();
  ASSERT_TRUE((*ring)->KurulumAnahtariKaydet("ilk kurulum anahtarı"));
  const Baytlar anahtar = Oku(Yol("anahtar"));
  const Baytlar kurulum = Oku(Yol("kurulum"));

  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.hata);
    // New fakes for each case, so each case fails only at its own step.
    auto hizmetler = std::make_shared<const ic::Hizmetler>(
        ic::Hizmetler{std::make_shared<ArizaliDosyalar>(d.ariza), std::make_shared<ArizaliKoruyucu>(d.ariza)});

    // The expected message is a per-step prefix plus the fake's text, e.g. tasima gives "anahtar:
    // taşınamadı: erişim engellendi".
    auto yeni = ic::Yenile(dizin_, hizmetler);
    ASSERT_FALSE(yeni);
    EXPECT_EQ(yeni.hata().Metin(), d.hata);
    EXPECT_EQ(Oku(Yol("anahtar")), anahtar);
    EXPECT_FALSE(fs::exists(Yol("anahtar.tmp")));

    // A ring working through the faulty services (loading only reads).
    auto arizali = ic::Yukle(dizin_, hizmetler);
    ASSERT_TRUE(arizali) << arizali.hata().Metin();
    // The same faults must hit the setup-key save, which writes through the same replace path as
    // the key file.
    auto kayit = (*arizali)->KurulumAnahtariKaydet("ikinci kurulum anahtarı");
    ASSERT_FALSE(kayit);
    EXPECT_EQ(kayit.hata().Metin(), d.hata);
    EXPECT_EQ(Oku(Yol("kurulum")), kurulum);
    EXPECT_FALSE(fs::exists(Yol("kurulum.tmp")));
  }
}

TEST_F(YazmaTest, CoktenKalanGeciciDosyaZararsizdir) {
  // With a key in place the leftover is ignored; without, the first start still succeeds; either
  // way the next write replaces the leftover.
  for (bool anahtarVar : {true, false}) {
    SCOPED_TRACE(anahtarVar ? "anahtar var" : "anahtar yok");
    std::shared_ptr<const Anahtarlik> onceki;
    if (anahtarVar) {
      auto r = Yukle(dizin_);
      ASSERT_TRUE(r) << r.hata().Metin();
      onceki = *r;
    } else {
      fs::remove(Yol("anahtar"));
    }
    Yaz(Yol("anahtar.tmp"), "çökmeden kalan yarım dosya");

    auto ring = Yukle(dizin_);
    ASSERT_TRUE(ring) << ring.hata().Metin();
    if (onceki) {
      // The leftover is not read as the key: the public key is still the one from the old file.
      EXPECT_EQ((*ring)->Genel(), onceki->Genel());
      // Yenile must replace the leftover rather than fail on it.
      ASSERT_TRUE(Yenile(dizin_));
    }
    EXPECT_FALSE(fs::exists(Yol("anahtar.tmp")));
    auto sonra = Yukle(dizin_);
    ASSERT_TRUE(sonra) << sonra.hata().Metin();
  }
}

// A symbolic link planted at the temporary name must be replaced, not written through: the target
// keeps its content and the final file is a regular file.
TEST_F(YazmaTest, GeciciAdindakiBaglantiIzlenmez) {
  if (!kLinux) GTEST_SKIP() << "symbolic links are a Linux case";
  auto ring = Yukle(dizin_);
  ASSERT_TRUE(ring) << ring.hata().Metin();
  const fs::path kurban = kok_ / "kurban";
  Yaz(kurban, "dokunulmamalı");
  fs::create_symlink(kurban, Yol("kurulum.tmp"));

  ASSERT_TRUE((*ring)->KurulumAnahtariKaydet("kurulum"));
  const Baytlar k = Oku(kurban);
  EXPECT_EQ(std::string(k.begin(), k.end()), "dokunulmamalı");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Yol("kurulum"))));
  // symlink_status checks the link itself, so a dangling link left at the temporary name would
  // also count.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Yol("kurulum.tmp"))));
}

}  // namespace
}  // namespace yorvel::anahtar::test
