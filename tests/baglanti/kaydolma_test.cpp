// The registration over one connection, without the supervisor around it.
#include "baglanti/kaydolma.h"

#include <gtest/gtest.h>

#include <array>
#include <future>

#include "ortak/hata_eslesme.h"
#include "protokol/base64.h"
#include "sahte.h"

namespace yorvel::baglanti::test {
namespace {

struct KayitDuzenegi {
  KayitDuzenegi() {
    yap.RelayURL = "wss://relay.test/vori/ws";
    yap.Anahtarlik = anahtar.halka;
    yap.Platform = "windows";
    yap.Ad = "masa-2";
    yap.Surum = "2.0.0";
    yap.Yetenekler = {"sistem_bilgisi"};
  }
  // Runs the registration on a task of its own, under a limit that only a broken test reaches.
  std::future<Beklenen<protokol::KayitOk>> Baslat() {
    return std::async(std::launch::async, [this] {
      auto [b, birak] = Baglam::Sureli(Baglam::Arka(), kUzun);
      auto sonuc = kayitOl(b, kanal, yap);
      birak();
      return sonuc;
    });
  }
  GeciciAnahtarlik anahtar;
  std::shared_ptr<Hat> hat = std::make_shared<Hat>();
  Kanal kanal{std::make_shared<BellekBaglanti>(hat)};
  RelayUcu relay{hat};
  Yapilandirma yap;
};

protokol::Meydan meydan() {
  std::array<std::uint8_t, 32> nonce{};
  protokol::Meydan m;
  m.Nonce = protokol::Base64Kodla(nonce);
  m.Zaman = "2026-12-16T12:00:00Z";
  return m;
}

protokol::KayitHata ret(const char* neden) {
  protokol::KayitHata kh;
  kh.Neden = neden;
  return kh;
}

TEST(KayitOl, KodVeTakmaAdGelir) {
  KayitDuzenegi d;
  auto sonuc = d.Baslat();
  auto kayit = Kaydet(d.relay, "relay.test", "424242", "yesilkus");
  ASSERT_TRUE(kayit);
  EXPECT_EQ(kayit->Ad, "masa-2");
  EXPECT_EQ(kayit->Surum, "2.0.0");
  auto ok = sonuc.get();
  ASSERT_TAMAM(ok);
  EXPECT_EQ(ok->Kod, "424242");
  EXPECT_EQ(ok->TakmaAd, "yesilkus");
}

// The relay's refusal at either step becomes the fixed error the supervisor acts on, or one that
// names the reason; an answer of the wrong type ends the registration.
TEST(KayitOl, RetlerVeYanlisCevaplar) {
  const struct {
    const char* ad;
    bool meydanGelir;  // the refusal or wrong answer comes after the challenge, for the signature
    std::function<void(RelayUcu&)> cevap;
    const Hata* sabit;   // the fixed error expected, or null
    const char* metin;   // otherwise the error's text
  } durumlar[] = {
      {"cakisma", false, [](RelayUcu& r) { r.Gonder(ret("cakisma")); }, &ErrKodCakismasi(), ""},
      {"guncelle", false, [](RelayUcu& r) { r.Gonder(ret("guncelle")); }, &ErrGuncellemeGerekli(), ""},
      {"imzadan sonra cakisma", true, [](RelayUcu& r) { r.Gonder(ret("cakisma")); }, &ErrKodCakismasi(), ""},
      {"imzadan sonra ret", true, [](RelayUcu& r) { r.Gonder(ret("imza")); }, nullptr,
       "baglanti: kayıt reddedildi: imza"},
      {"meydan yerine kilit_ac", false, [](RelayUcu& r) { r.Gonder(protokol::KilitAc()); }, nullptr,
       "baglanti: meydan yerine kilit_ac geldi"},
      {"sonuç yerine meydan", true, [](RelayUcu& r) { r.Gonder(meydan()); }, nullptr,
       "baglanti: kayıt sonucu yerine meydan geldi"},
  };
  for (const auto& durum : durumlar) {
    SCOPED_TRACE(durum.ad);
    KayitDuzenegi d;
    auto sonuc = d.Baslat();
    ASSERT_TRUE(d.relay.Bekle<protokol::Kayit>());
    if (durum.meydanGelir) {
      d.relay.Gonder(meydan());
      ASSERT_TRUE(d.relay.Bekle<protokol::Imza>());
    }
    durum.cevap(d.relay);
    auto ok = sonuc.get();
    ASSERT_FALSE(ok.Tamam());
    if (durum.sabit != nullptr) {
      EXPECT_TRUE(ok.hata().Ayni(*durum.sabit)) << ok.hata().Metin();
    } else {
      EXPECT_EQ(ok.hata().Metin(), durum.metin);
    }
  }
}

}  // namespace
}  // namespace yorvel::baglanti::test
