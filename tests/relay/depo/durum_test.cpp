// The state file: a restart keeps codes and aliases; a damaged file is refused with a clear error and
// left as it is.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"
#include "relay/depo/dosya.h"
#include "relay/depo/durum_dosyasi.h"
#include "relay/cekirdek/kod.h"
#include "relay/cekirdek/sahte_ajan.h"

namespace yorvel::relay::test {
namespace {

class DurumDosyasiTest : public ::testing::Test {
 protected:
  // Hata reads as true only when it carries an error, so this asserts that the relay's own
  // preparation of the data directory succeeded before any test runs.
  void SetUp() override { ASSERT_FALSE(DizinHazirla(dizin_.string())); }
  std::string Yol() const { return (dizin_ / "durum.json").string(); }

  // Declared before dizin_ because members are built in declaration order, and dizin_ is taken
  // from this temporary directory.
  yorvel::test::GeciciDizin gecici_{"relay-durum"};
  std::filesystem::path dizin_ = gecici_.Yol("veri");  // made by the relay's own preparation
};

// Loads the state and starts a relay on it, with Kaydet as its save hook and a logger that drops
// every line. On a failed load the failure is recorded and nullptr is returned, so callers check
// before use. The hook captures dosya by reference, so the file object must outlive the relay.
std::unique_ptr<Relay> relayAc(const DurumDosyasi& dosya) {
  auto d = dosya.Yukle();
  EXPECT_TAMAM(d);
  if (!d) return nullptr;
  return std::make_unique<Relay>(
      RelayAyarlari{}, std::move(*d), [&dosya](const Durum& x) { return dosya.Kaydet(x); },
      std::make_shared<Gunlukcu>([](std::string_view) {}));
}

// The first relay lives only in the inner block. It is therefore gone before the file's mode is
// checked and a second relay is opened from the same file.
TEST_F(DurumDosyasiTest, YenidenBaslatmadaKodVeTakmaAdKalir) {
  DurumDosyasi dosya(Yol());
  SahteAjan ajan, baska;
  std::string kod, baskaKod;
  {
    auto relay = relayAc(dosya);
    ASSERT_NE(relay, nullptr);
    kod = ajan.Kod(*relay);
    baskaKod = baska.Kod(*relay);
    protokol::TakmaAd t;
    t.TakmaAd = "Yardım Masası";
    relay->Geldi(ajan.id, Paket(t));
    auto s = ajan.uc->Tek<protokol::TakmaAdSonuc>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Ok);
  }
  struct stat st {};
  ASSERT_EQ(::stat(Yol().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No sibling with the .yeni suffix may remain beside the state file once saving is done.
  EXPECT_FALSE(std::filesystem::exists(Yol() + ".yeni"));

  auto relay = relayAc(dosya);
  ASSERT_NE(relay, nullptr);
  // The same key registering again gets back its saved code and alias.
  auto m = ajan.KayitOl(*relay);
  auto* ok = dynamic_cast<protokol::KayitOk*>(m.get());
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->Kod, kod);
  // The alias comes back in its stored form: "Yardım Masası" is lower-cased, ı becomes i and the
  // space is removed.
  EXPECT_EQ(ok->TakmaAd, "yardimmasasi");
  // The alias is still taken after the restart.
  baska.Kod(*relay);
  protokol::TakmaAd t;
  t.TakmaAd = "yardimmasasi";
  relay->Geldi(baska.id, Paket(t));
  auto s = baska.uc->Tek<protokol::TakmaAdSonuc>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Neden, "dolu");
}

// Each case is written raw over the state file. Loading must fail with an error that names the
// file, and the bytes on disk must stay exactly as written.
TEST_F(DurumDosyasiTest, BozukDosyaAcikHataVerirVeDokunulmaz) {
  auto taze = YeniDurum();
  ASSERT_TRUE(taze.Tamam());
  SahteAjan a;
  std::string pub = a.Pubkey();
  std::string sir = protokol::Base64Kodla(taze->sir);
  // The code is derived from the state's secret and the agent's public key, so a device entry
  // built with it agrees with the secret in the document.
  std::string kod = KodTuret(taze->sir, a.anahtar.genel);
  // The son_gorulme cases insert their field just after this object's opening brace, which keeps
  // it valid JSON.
  auto cihaz = [&](const std::string& k, const std::string& ad) {
    return R"({"pubkey":")" + pub + R"(","kod":")" + k + R"(","takma_ad":")" + ad + R"("})";
  };
  // The document carries the real secret in base64, so each case is bad only by the one flaw it
  // names.
  auto belge = [&](const std::string& cihazlar) {
    return R"({"surum":1,"sir":")" + sir + R"(","cihazlar":[)" + cihazlar + "]}";
  };
  // If kod is 000000 the wrong code is 000001, otherwise 000000, so the mismatch case can never
  // match by chance.
  std::string baskaKod = kod == "000000" ? "000001" : "000000";
  const struct {
    const char* ad;
    std::string icerik;
  } durumlar[] = {
      {"yarım JSON", belge("").substr(0, 20)},
      {"boş dosya", ""},
      {"NUL baytı", belge("") + std::string(1, '\0')},
      {"dizi", "[]"},
      {"sürüm yok", R"({"sir":")" + sir + R"(","cihazlar":[]})"},
      {"kısa sır", R"({"surum":1,"sir":"AAAA","cihazlar":[]})"},
      {"anahtarla uyuşmayan kod", belge(cihaz(baskaKod, ""))},
      {"normalize olmayan takma ad", belge(cihaz(kod, "Ali-Veli"))},
      {"iki kez aynı anahtar", belge(cihaz(kod, "") + "," + cihaz(kod, ""))},
      {"cihaz alanı eksik", belge(R"({"pubkey":")" + pub + R"("})")},
      {"son görülme metin", belge(cihaz(kod, "").insert(1, R"("son_gorulme":"dün",)"))},
      {"son görülme eksi", belge(cihaz(kod, "").insert(1, R"("son_gorulme":-1,)"))},
      {"son görülme 9999'dan sonra", belge(cihaz(kod, "").insert(1, R"("son_gorulme":253402300800,)"))},
  };
  DurumDosyasi dosya(Yol());
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    { std::ofstream(Yol(), std::ios::binary) << d.icerik; }
    auto y = dosya.Yukle();
    ASSERT_FALSE(y.Tamam());
    EXPECT_NE(y.hata().Metin().find("relay: durum dosyası bozuk"), std::string::npos) << y.hata().Metin();
    EXPECT_NE(y.hata().Metin().find(Yol()), std::string::npos);
    auto okunan = DosyaOku(Yol());
    ASSERT_TRUE(okunan.Tamam());
    EXPECT_EQ(**okunan, d.icerik);  // left for its owner to look at
  }
  // The well-formed variant of the same file loads; one without the last registration's date too.
  { std::ofstream(Yol(), std::ios::binary) << belge(cihaz(kod, "aliveli")); }
  auto y = dosya.Yukle();
  ASSERT_TAMAM(y);
  EXPECT_EQ(y->cihazlar.at(pub).takmaAd, "aliveli");
  // Without son_gorulme the time is the default-built time_point, the clock's epoch.
  EXPECT_EQ(y->cihazlar.at(pub).sonGorulme, std::chrono::system_clock::time_point{});
  // The date goes round to the second.
  y->cihazlar.at(pub).sonGorulme = std::chrono::system_clock::from_time_t(1800000000);
  ASSERT_FALSE(dosya.Kaydet(*y));
  auto z = dosya.Yukle();
  ASSERT_TAMAM(z);
  EXPECT_EQ(z->cihazlar.at(pub).sonGorulme, std::chrono::system_clock::from_time_t(1800000000));
}

// With room for 3, five events numbered 1 to 5 leave 3, 4 and 5. Oku returns the events after the
// given number, and kayip counts how many of those were dropped: 2 after 0, 1 after 1, none after
// 2. The empty fourth field does not appear in the JSON, and the message is embedded as an object.
TEST(OlayGunluguTest, SiraSinirVeBekleme) {
  OlayGunlugu g(3);
  auto an = std::chrono::system_clock::from_time_t(0);
  for (int i = 0; i < 5; ++i) g.Ekle({"sonuc", "123456", "o1", "", R"({"tip":"kilit_ac"})"}, an);
  auto okunan = g.Oku(0, std::chrono::milliseconds(0));
  const auto& hepsi = okunan.olaylar;
  ASSERT_EQ(hepsi.size(), 3u);  // the oldest two were dropped, and the reader is told
  EXPECT_EQ(okunan.kayip, 2u);
  EXPECT_EQ(g.Oku(1, std::chrono::milliseconds(0)).kayip, 1u);
  EXPECT_EQ(g.Oku(2, std::chrono::milliseconds(0)).kayip, 0u);
  EXPECT_EQ(hepsi[0].no, 3u);
  EXPECT_EQ(hepsi[2].json,
            R"({"no":5,"zaman":"1970-01-01T00:00:00Z","tur":"sonuc","kod":"123456","oturum":"o1",)"
            R"("mesaj":{"tip":"kilit_ac"}})");
  EXPECT_TRUE(g.Oku(5, std::chrono::milliseconds(10)).olaylar.empty());
  std::thread t([&] { g.Ekle({"kapat", "", "", "", ""}, an); });
  // This read returns once the other thread adds event 6.
  auto yeni = g.Oku(5, std::chrono::seconds(30)).olaylar;
  t.join();
  ASSERT_EQ(yeni.size(), 1u);
  EXPECT_EQ(yeni[0].no, 6u);
}

}  // namespace
}  // namespace yorvel::relay::test
