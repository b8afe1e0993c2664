// The health check a load balancer asks and the Prometheus figures, without sockets.
#include <gtest/gtest.h>

#include <sstream>

#include "relay/api/api_isleyici.h"
#include "relay/api/api_istegi.h"
#include "relay/cekirdek/sahte_ajan.h"

namespace yorvel::relay::test {
namespace {

// Sixty-four 'a' characters, used both as the handler's token and as the bearer credential.
const std::string kJeton(64, 'a');

class MetrikTest : public ::testing::Test {
 protected:
  // On the test clock a storage write takes no time at all.
  std::shared_ptr<SahteSaat> saat_ = std::make_shared<SahteSaat>();
  // The relay runs on saat_, so every storage write it times is measured as zero seconds.
  Relay relay_{RelayAyarlari{}, *YeniDurum(), std::make_shared<BellekDepo>(),
               std::make_shared<Gunlukcu>([](std::string_view) {}), saat_};
  // The handler's lambda returns a copy of sunucu_ on each call, so a test's changes take effect
  // on the next request.
  WsDurumu sunucu_{3, 1, 0, true, 10};
  // A default Hata means storage is healthy. The check bound in SetUp reports whatever this holds
  // when it is called.
  Hata depoHatasi_;
  ApiIsleyici api_{relay_, kJeton, [this] { return sunucu_; }};

  void SetUp() override {
    api_.SaglikBagla([this] { return depoHatasi_; });
  }
};

TEST_F(MetrikTest, SaglikHazirOlmayaniNedeniyleSoyler) {
  const struct {
    const char* ad;
    bool kabulEdiyor;
    std::size_t baglanti;
    bool depoBozuk;
    int durum;
    std::string govde;
  } durumlar[] = {
      {"hazır", true, 3, false, 200, R"({"durum":"hazir"})"},
      {"durduruldu", false, 3, false, 503, R"({"durum":"hazir_degil","neden":"ajan sunucusu bağlantı kabul etmiyor"})"},
      {"sınırda", true, 10, false, 503, R"({"durum":"hazir_degil","neden":"ajan bağlantı sınırı dolu"})"},
      // The storage's own words (a path here) are not told to a caller nobody asked to identify.
      {"depo", true, 3, true, 503, R"({"durum":"hazir_degil","neden":"depolama yanıt vermiyor"})"},
  };
  // Cases overwrite the shared server and storage state in turn. Because both are read at request
  // time, no reset between cases is needed.
  for (const auto& d : durumlar) {
    sunucu_.kabulEdiyor = d.kabulEdiyor;
    sunucu_.baglanti = d.baglanti;
    // The storage error names a file path, but the expected body gives only a generic reason.
    depoHatasi_ = d.depoBozuk ? Hata::Yeni("disk I/O error: /gizli/yol/relay.db") : Hata();
    ApiCevap c = api_.Isle(ApiIstegi("GET", "/saglik"));  // no caller
    EXPECT_EQ(c.durum, d.durum) << d.ad;
    EXPECT_EQ(c.govde, d.govde) << d.ad;
  }
  // A handler never given a storage check reports not ready even though the server state is fine.
  ApiIsleyici baglanmamis(relay_, kJeton, [this] { return sunucu_; });
  EXPECT_EQ(baglanmamis.Isle(ApiIstegi("GET", "/saglik")).durum, 503);  // no storage check given
}

TEST_F(MetrikTest, MetriklerSayarVeMetinBicimindedir) {
  // Unlike /saglik, metrics need a caller.
  EXPECT_EQ(api_.Isle(ApiIstegi("GET", "/metrikler")).durum, 401);
  SahteAjan ajan, ikinci;
  const std::string kod = ajan.Kod(relay_);
  // The second agent registers and then disconnects, which gives one connected device out of two
  // registrations.
  ikinci.Kod(relay_);
  relay_.Koptu(ikinci.id);
  IstekTalebi talep{kod, "x", {"sistem_bilgisi"}, 60, kYonetici};
  auto oturum = relay_.IstekGonder(talep);
  ASSERT_TRUE(oturum.Tamam()) << oturum.hata().Metin();
  protokol::Karar karar;
  karar.OturumID = *oturum;
  karar.Onay = true;
  relay_.Geldi(ajan.id, Paket(karar));
  auto komut = relay_.KomutGonder(kYonetici, *oturum, "sistem_bilgisi", {});
  ASSERT_TRUE(komut.Tamam()) << komut.hata().Metin();
  // Three results for one command, two successful and one failed, give tamam 2 and hata 1.
  for (bool ok : {true, true, false}) {
    protokol::Sonuc s;
    s.OturumID = *oturum;
    s.KomutID = *komut;
    s.Ok = ok;
    if (!ok) s.Hata = "zaman_asimi";
    relay_.Geldi(ajan.id, Paket(s));
  }

  ApiCevap c = api_.Isle(ApiIstegi("GET", "/metrikler", "", "Bearer " + kJeton));
  ASSERT_EQ(c.durum, 200) << c.govde;
  EXPECT_EQ(c.tur, "text/plain; version=0.0.4; charset=utf-8");
  // Writes take zero time on the test clock, so both land in the lowest bucket and the sum is 0.
  for (const char* satir : {"vori_bagli_cihaz 1\n", "vori_ajan_baglantisi 3\n", "vori_kayitsiz_baglanti 1\n",
                            "vori_kayit_toplam 2\n", "vori_istek_toplam 1\n", "vori_komut_toplam 1\n",
                            "vori_sonuc_toplam{sonuc=\"tamam\"} 2\n", "vori_sonuc_toplam{sonuc=\"hata\"} 1\n",
                            // two new keys written
                            "vori_depo_yazma_saniye_bucket{le=\"0.0005\"} 2\n",
                            "vori_depo_yazma_saniye_bucket{le=\"+Inf\"} 2\n", "vori_depo_yazma_saniye_sum 0\n",
                            "vori_depo_yazma_saniye_count 2\n"}) {
    EXPECT_NE(c.govde.find(satir), std::string::npos) << satir << "\n" << c.govde;
  }
  // Every family is introduced by its help and type before its first sample.
  std::string son;
  std::istringstream satirlar(c.govde);
  for (std::string satir; std::getline(satirlar, satir);) {
    if (satir.rfind("# HELP ", 0) == 0) {
      // "# HELP vori_x text" yields "vori_x", the family name that the following TYPE line and
      // samples must share.
      son = satir.substr(7, satir.find(' ', 7) - 7);
    } else if (satir.rfind("# TYPE ", 0) == 0) {
      EXPECT_EQ(satir.substr(7, satir.find(' ', 7) - 7), son) << satir;
    } else {
      // Histogram samples such as _bucket, _sum and _count pass because they begin with the family
      // name.
      EXPECT_EQ(satir.rfind(son, 0), 0u) << satir << " (" << son << ")";
    }
  }
}

}  // namespace
}  // namespace yorvel::relay::test
