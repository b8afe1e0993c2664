#include "komut/ag_surucu_esle/surucu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>

#include "ortak/olaylar.h"
#include "ortak/sahte_saat.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

using namespace std::chrono_literals;
using protokol::Harita;
using test::KomutYap;

// Connections that exist, and the answer the mapping gives; records the mappings asked for.
struct SahteSurucu final : SurucuServisi {
  std::map<std::string, std::string> baglantilar;
  std::uint32_t cevap = 0;
  SinyalPtr serbest;  // when set, the mapping blocks until it is given

  std::mutex kilit;
  struct Cagri {
    std::string yerel, uzak;
    bool kalici;
  };
  std::vector<Cagri> cagrilar;

  std::optional<std::string> MevcutBaglanti(const std::string& yerelAd) override {
    auto it = baglantilar.find(yerelAd);
    if (it == baglantilar.end()) return std::nullopt;
    return it->second;
  }
  std::uint32_t Bagla(const std::string& yerelAd, const std::string& uzakAd, bool kalici) override {
    {
      std::lock_guard k(kilit);
      cagrilar.push_back({yerelAd, uzakAd, kalici});
    }
    if (serbest) serbest->Bekle();
    return cevap;
  }
};

protokol::Komut esle(Harita p) { return KomutYap("ag_surucu_esle", std::move(p)); }

TEST(AgSurucuEsle, DurumlarTablosu) {
  const struct {
    const char* ad;
    Harita parametre;
    std::map<std::string, std::string> baglantilar;
    std::uint32_t cevap;
    bool ok;
    const char* hata;
    Harita alanlar;
    const char* ozet;
    int kalici;  // -1: no mapping asked for
  } durumlar[] = {
      {"bağlanır, kalıcı varsayılan", {{"harf", "Z"}, {"yol", "\\\\dosya\\ortak"}}, {}, 0, true, "",
       {{"eslendi", true}, {"zaten_esli", false}, {"hata_kodu", 0}}, "Z: paylaşıma bağlandı (kalıcı)", 1},
      {"bağlanır, bu oturumluk", {{"harf", "Z"}, {"yol", "\\\\dosya\\ortak"}, {"kalici", false}}, {}, 0, true, "",
       {{"eslendi", true}, {"zaten_esli", false}, {"hata_kodu", 0}}, "Z: paylaşıma bağlandı", 0},
      {"zaten bağlı: sondaki ters bölüler ve harf büyüklüğü önemsiz",
       {{"harf", "M"}, {"yol", "\\\\Dosya\\ORTAK\\\\"}}, {{"M:", "\\\\dosya\\ortak"}}, 0, true, "",
       {{"eslendi", false}, {"zaten_esli", true}, {"hata_kodu", 0}}, "M: zaten bu paylaşıma bağlı", -1},
      {"zaten bağlı, Windows'un adında ters bölü", {{"harf", "M"}, {"yol", "\\\\dosya\\ortak"}},
       {{"M:", "\\\\DOSYA\\ortak\\"}}, 0, true, "", {{"eslendi", false}, {"zaten_esli", true}, {"hata_kodu", 0}},
       "M: zaten bu paylaşıma bağlı", -1},
      {"başka paylaşıma bağlı", {{"harf", "M"}, {"yol", "\\\\dosya\\ortak"}}, {{"M:", "\\\\dosya\\ortak2"}}, 0,
       false, "harf_kullanimda", {{"eslendi", false}, {"zaten_esli", false}, {"hata_kodu", 85}},
       "M: başka bir paylaşıma bağlı", -1},
      {"tabloda olmayan hata", {{"harf", "Q"}, {"yol", "\\\\s\\p"}}, {}, 1202, false, "hata_1202",
       {{"eslendi", false}, {"zaten_esli", false}, {"hata_kodu", 1202}}, "Q: eşlenemedi (Windows hata 1202)", 1},
      {"kimlik gerekli", {{"harf", "Q"}, {"yol", "\\\\s\\p"}}, {}, 1326, false, "kimlik_gerekli",
       {{"eslendi", false}, {"zaten_esli", false}, {"hata_kodu", 1326}}, "Q: eşlenemedi (Windows hata 1326)", 1},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    auto servis = std::make_shared<SahteSurucu>();
    servis->baglantilar = d.baglantilar;
    servis->cevap = d.cevap;
    auto s = agSurucuEsle(servis, Baglam::Arka(), esle(d.parametre));
    EXPECT_EQ(s.OturumID, "oturum-1");
    EXPECT_EQ(s.KomutID, "komut-7");
    EXPECT_EQ(s.Ok, d.ok);
    EXPECT_EQ(s.Hata, d.hata);
    EXPECT_EQ(s.Alanlar, d.alanlar);
    EXPECT_EQ(s.Ozet, d.ozet);
    if (d.kalici < 0) {
      EXPECT_TRUE(servis->cagrilar.empty());
    } else {
      ASSERT_EQ(servis->cagrilar.size(), 1u);
      EXPECT_EQ(servis->cagrilar[0].yerel, *d.parametre.at("harf").Metin() + ":");
      EXPECT_EQ(servis->cagrilar[0].uzak, *d.parametre.at("yol").Metin());
      EXPECT_EQ(servis->cagrilar[0].kalici, d.kalici == 1);
    }
  }
}

TEST(AgSurucuEsle, HataTablosu) {
  const std::pair<std::uint32_t, const char*> tablo[] = {
      {5, "yetki_yok"},           {53, "yol_bulunamadi"},     {64, "yol_bulunamadi"},
      {67, "yol_bulunamadi"},     {85, "harf_kullanimda"},    {86, "kimlik_gerekli"},
      {1203, "yol_bulunamadi"},   {1219, "kimlik_cakismasi"}, {1231, "ag_erisilemiyor"},
      {1326, "kimlik_gerekli"},   {1202, "hata_1202"},        {1222, "hata_1222"},
      {4294967295u, "hata_4294967295"},
  };
  for (const auto& [no, neden] : tablo) EXPECT_EQ(surucuHataNedeni(no), neden) << no;
}

TEST(AgSurucuEsle, PaylasimKarsilastirmasi) {
  EXPECT_TRUE(ayniPaylasim("\\\\Sunucu\\Pay$", "\\\\SUNUCU\\pay$\\\\\\"));
  EXPECT_TRUE(ayniPaylasim("\\\\ÇAY\\ÖDEV", "\\\\çay\\ödev"));
  EXPECT_TRUE(ayniPaylasim("\\\\\u212Aasa\\p", "\\\\kasa\\p"));  // KELVIN SIGN folds to k
  EXPECT_FALSE(ayniPaylasim("\\\\sunucu\\pay", "\\\\sunucu\\pay2"));
  EXPECT_FALSE(ayniPaylasim("\\\\sunucu\\pay", "\\\\sunucu\\pa"));
  EXPECT_FALSE(ayniPaylasim("\\\\sunucu\\pay/", "\\\\sunucu\\pay"));  // only backslashes are trimmed
}

TEST(AgSurucuEsle, NulIceren) {
  auto servis = std::make_shared<SahteSurucu>();
  auto s = agSurucuEsle(servis, Baglam::Arka(), esle({{"harf", "Z"}, {"yol", std::string("\\\\a\\b\0c", 8)}}));
  EXPECT_EQ(s.Hata, "gecersiz_parametre");
  EXPECT_TRUE(s.Alanlar.empty());
  EXPECT_TRUE(servis->cagrilar.empty());
}

TEST(AgSurucuEsle, BaglamBitinceIsciyiBeklemeden) {
  auto servis = std::make_shared<SahteSurucu>();
  servis->serbest = Sinyal::Yeni();
  auto saat = std::make_shared<yorvel::test::SahteSaat>();
  auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(saat), 100ms);
  auto sonuc = std::async(std::launch::async, [&, b = baglam] {
    return agSurucuEsle(servis, b, esle({{"harf", "Z"}, {"yol", "\\\\yavas\\pay"}}));
  });
  // The worker is inside the call when the deadline passes on the test clock.
  ASSERT_TRUE(yorvel::test::OrtakOlaylar().Bekle([&] {
    std::lock_guard k(servis->kilit);
    return !servis->cagrilar.empty();
  }));
  saat->Ilerlet(100ms);
  ASSERT_EQ(sonuc.wait_for(5s), std::future_status::ready);
  const auto s = sonuc.get();
  EXPECT_FALSE(s.Ok);
  EXPECT_EQ(s.Hata, "zaman_asimi");
  EXPECT_TRUE(s.Alanlar.empty());
  EXPECT_TRUE(s.Ozet.empty());
  // The worker is still inside the call; let it finish into the channel nobody reads.
  servis->serbest->Ver();
}

TEST(AgSurucuEsle, HizmetYoksaDesteklenmiyor) {
  Yurutucu y(false, Servisler{});
  auto s = y.Yurut(Baglam::Arka(), esle({{"harf", "Z"}, {"yol", "\\\\a\\b"}}));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Hata, "desteklenmiyor");
}

// Windows hands the user's network credentials to the server a share names: only servers of the
// organisation's own network are mapped, and the check comes before anything is asked or mapped.
TEST(AgSurucuEsle, SunucuAdresleriSuzulur) {
  const struct {
    const char* yol;
    Beklenen<std::vector<std::string>> cozum;  // the resolver's answer for a name
    const char* neden;                         // "" when mapped
  } durumlar[] = {
      {"\\\\dosya\\ortak", std::vector<std::string>{"10.1.2.3"}, ""},
      {"\\\\dosya\\ortak", std::vector<std::string>{"100.64.7.1", "fd12::5"}, ""},
      {"\\\\10.0.0.5\\x$", std::vector<std::string>{}, ""},
      {"\\\\saldirgan.example\\x$", std::vector<std::string>{"93.184.216.34"}, "sunucu_internette"},
      {"\\\\karisik\\x", std::vector<std::string>{"10.1.2.3", "93.184.216.34"}, "sunucu_internette"},
      {"\\\\2002-808-808--1.ipv6-literal.net\\x", std::vector<std::string>{}, "sunucu_internette"},
      {"\\\\169.254.169.254\\x", std::vector<std::string>{}, "sunucu_yasak"},
      {"\\\\127.0.0.1\\c$", std::vector<std::string>{}, "sunucu_yasak"},
      {"\\\\LOCALHOST.\\c$", std::vector<std::string>{"127.0.0.1", "::1"}, "sunucu_yasak"},
      {"\\\\ic\\x", std::vector<std::string>{"10.1.2.3", "169.254.1.1"}, "sunucu_yasak"},
      {"\\\\bulut\\x", std::vector<std::string>{"100.100.100.200"}, "sunucu_yasak"},
      {"\\\\0.0.0.0\\x", std::vector<std::string>{}, "sunucu_yasak"},
      {"\\\\224.0.0.1\\x", std::vector<std::string>{}, "sunucu_yasak"},
      {"\\\\fe80--1s4.ipv6-literal.net\\x", std::vector<std::string>{}, "sunucu_yasak"},
      {"\\\\0--1.ipv6-literal.net\\x", std::vector<std::string>{}, "sunucu_yasak"},
      {"\\\\yok\\x", Hata::Yeni("ad çözülemedi"), "sunucu_bulunamadi"},
      {"\\\\bos\\x", std::vector<std::string>{}, "sunucu_bulunamadi"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.yol);
    auto surucu = std::make_shared<SahteSurucu>();
    auto ag = std::make_shared<test::SahteAg>();
    ag->cozum = d.cozum;
    Servisler servisler;
    servisler.Koy<SurucuServisi>(surucu);
    servisler.Koy<AgServisi>(ag);
    Yurutucu y(false, servisler);
    const auto komut = esle({{"harf", "Z"}, {"yol", d.yol}});
    EXPECT_EQ(y.Engel(Baglam::Arka(), komut), d.neden);
    // The handler holds the same line when run without the session's question.
    auto s = y.Yurut(Baglam::Arka(), komut);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].Hata, d.neden);
    EXPECT_EQ(surucu->cagrilar.size(), std::string(d.neden).empty() ? 1u : 0u);
  }
  // No mapping service (Linux): nothing to ask about.
  Yurutucu bos(false, Servisler{});
  EXPECT_EQ(bos.Engel(Baglam::Arka(), esle({{"harf", "Z"}, {"yol", "\\\\dosya\\ortak"}})), "desteklenmiyor");
}

TEST(AgSurucuEsle, IkinciSoruPaylasimiVeHarfiSoyler) {
  EXPECT_EQ(agSurucuSorusu({{"harf", "Z"}, {"yol", "\\\\dosya\\ortak"}}),
            "Vori destek isteği\n\n\\\\dosya\\ortak ağ paylaşımı bilgisayarınıza Z: sürücüsü olarak bağlanacak "
            "(kalıcı: sonraki oturumlarınızda da bağlanır). Windows bu sunucuya sizin ağ kimliğinizle "
            "bağlanır.\n\nBağlantıyı onaylıyor musunuz?");
  EXPECT_NE(agSurucuSorusu({{"harf", "Z"}, {"yol", "\\\\dosya\\ortak"}, {"kalici", false}})
                .find("(yalnız bu oturum için)"),
            std::string::npos);
  EXPECT_EQ(agSurucuKonusu({{"harf", "Z"}, {"yol", "\\\\dosya\\ortak"}}), "\\\\dosya\\ortak -> Z:");
}

}  // namespace
}  // namespace yorvel::komut
