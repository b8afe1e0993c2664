// What every transport promises (tasima.h), run over the in-memory one and over each real one
// against a far end that the test steers with its messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "baglanti/tasima.h"
#include "ortak/hata_eslesme.h"
#include "protokol/imza.h"
#include "protokol/mesaj.h"
#include "tasima_ucu.h"
#include "temel/baglam.h"

namespace yorvel::baglanti::test {
namespace {

using namespace std::chrono_literals;
using Saat = std::chrono::steady_clock;

class TasimaTest : public testing::TestWithParam<TasimaUcu> {
 protected:
  BaglantiPtr baglan(const std::string& adres) {
    auto [b, birak] = Baglam::Sureli(Baglam::Arka(), kBaglanmaSuresi);
    auto c = GetParam().tasima->Bagla(b, adres);
    birak();
    EXPECT_TAMAM(c);
    return c ? *c : nullptr;
  }
  BaglantiPtr baglan() { return baglan(GetParam().adres); }

  // Writes `komut` and reads the answer, each under a limit.
  static Beklenen<Cerceve> sor(Baglanti& b, const std::string& komut) {
    auto [y, birak] = Baglam::Sureli(Baglam::Arka(), 30s);
    if (Hata h = b.Yaz(y, komut); h) return h;
    auto c = b.Oku(y);
    birak();
    return c;
  }

  // A connection whose read or write failed is broken: the next operation fails at once.
  static void kirikMi(Baglanti& b) {
    auto [y, birak] = Baglam::Sureli(Baglam::Arka(), 5s);
    EXPECT_TRUE(b.Yaz(y, "yanki x")) << "kırık bağlantıya yazılabildi";
    EXPECT_FALSE(b.Oku(y).Tamam()) << "kırık bağlantıdan okunabildi";
    birak();
  }
};

TEST_P(TasimaTest, IkiYoneMesaj) {
  auto b = baglan();
  ASSERT_TRUE(b);
  // A small message, and one of a screenshot result's size, each way.
  std::vector<std::string> metinler{"merhaba, dünya"};
  if (GetParam().buyukYazma) metinler.emplace_back(5'600'000, 'e');
  for (const std::string& metin : metinler) {
    auto c = sor(*b, "yanki " + metin);
    ASSERT_TAMAM(c);
    EXPECT_EQ(c->tip, CerceveTipi::Metin);
    EXPECT_TRUE(c->veri == metin) << c->veri.size();
  }
  auto c = sor(*b, "ikili");
  ASSERT_TAMAM(c);
  EXPECT_EQ(c->tip, CerceveTipi::Ikili);
  EXPECT_EQ(c->veri, std::string("\x01\x02\x03", 3));
}

TEST_P(TasimaTest, OkumaSiniri) {
  const struct {
    std::size_t boy;
    bool kabul;
  } durumlar[] = {{kEnBuyukMesaj, true}, {kEnBuyukMesaj + 1, false}};
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.boy);
    auto b = baglan();
    ASSERT_TRUE(b);
    auto c = sor(*b, "buyuk " + std::to_string(d.boy));
    ASSERT_EQ(c.Tamam(), d.kabul) << (c ? "" : c.hata().Metin());
    if (d.kabul) {
      EXPECT_EQ(c->veri.size(), d.boy);
    } else {
      kirikMi(*b);
    }
  }
}

TEST_P(TasimaTest, OkurkenPingCevaplanir) {
  auto b = baglan();
  ASSERT_TRUE(b);
  auto c = sor(*b, "ping");  // the far end pings 300 ms later and reports the pong
  ASSERT_TAMAM(c);
  EXPECT_EQ(c->veri, "pong geldi");
}

// A read or write that is cancelled, or a Kapat from another thread while it waits, ends it at
// once and breaks the connection. The operation runs under a limit of its own that only an
// operation nothing could cut reaches.
TEST_P(TasimaTest, BekleyenIslemKesilir) {
  enum class Ne { okumaIptal, yazmaIptal, okurkenKapat, yazarkenKapat };
  for (Ne ne : {Ne::okumaIptal, Ne::yazmaIptal, Ne::okurkenKapat, Ne::yazarkenKapat}) {
    const bool yazma = ne == Ne::yazmaIptal || ne == Ne::yazarkenKapat;
    if (yazma && !GetParam().yazmaTikanir) continue;
    SCOPED_TRACE(static_cast<int>(ne));
    auto b = baglan();
    ASSERT_TRUE(b);
    auto [sinirli, sinirBirak] = Baglam::Sureli(Baglam::Arka(), 10s);
    const auto [baglam, iptalFn] = Baglam::Iptalli(sinirli);
    const IptalFn iptal = iptalFn;  // a copy the lambda can capture (clang 14 cannot take a binding)
    const bool iptalle = ne == Ne::okumaIptal || ne == Ne::yazmaIptal;
    std::atomic<bool> kesiliyor{false};  // set before the cut begins
    auto kesici = std::async(std::launch::async, [&, b] {
      // Time for the operation to be under way; socket waits cannot be seen from here.
      std::this_thread::sleep_for(500ms);
      kesiliyor = true;
      if (iptalle) {
        iptal();
      } else {
        b->Kapat();
      }
    });
    Hata h;
    if (yazma) {
      ASSERT_FALSE(b->Yaz(baglam, "okuma"));
      // The far end reads no more: writes back up until one waits.
      const std::string yuk(4u << 20, 'y');
      for (int i = 0; i < 64 && !h; ++i) h = b->Yaz(baglam, yuk);
    } else {
      h = b->Oku(baglam).hata();
    }
    // Whether the operation ended before anything had begun to cut it.
    const bool kendiBitti = h && !kesiliyor;
    kesici.get();
    sinirBirak();
    ASSERT_TRUE(h) << "işlem kesilmedi";
    EXPECT_FALSE(h.Iceriyor(ErrSureDoldu())) << "işlem ancak kendi sınırında bitti";
    if (kendiBitti) {
      // Only a write to a far end that stopped reading may end on its own, and then not as a
      // cancellation.
      EXPECT_TRUE(yazma && GetParam().yazmaKendiBiter) << "işlem kesilmeden bitti: " << h.Metin();
      EXPECT_FALSE(h.Iceriyor(ErrIptal())) << h.Metin();
    } else if (iptalle) {
      EXPECT_TRUE(h.Iceriyor(ErrIptal())) << h.Metin();
    }
    kirikMi(*b);
    b->Kapat();  // again: harmless
  }
}

TEST_P(TasimaTest, BaglanmaSiniri) {
  if (GetParam().sessizAdres.empty()) GTEST_SKIP() << "bu taşımada sessiz dinleyici yok";
  auto [b, birak] = Baglam::Sureli(Baglam::Arka(), 1s);
  const auto bas = Saat::now();
  auto c = GetParam().tasima->Bagla(b, GetParam().sessizAdres);
  birak();
  ASSERT_FALSE(c.Tamam());
  EXPECT_TRUE(c.hata().Iceriyor(ErrSureDoldu())) << c.hata().Metin();
  EXPECT_LT(Saat::now() - bas, 5s);
}

TEST_P(TasimaTest, VekilUzerinden) {
  if (GetParam().vekilAdresi.empty()) GTEST_SKIP() << "bu taşımada vekil yok";
  const struct {
    const char* kimlik;
    bool gecer;
  } durumlar[] = {{"destek:yanlis", false}, {"destek:p%40ss%3A1", true}};
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.kimlik);
    if (d.gecer && !GetParam().vekilKimligi) continue;
    OrtamAyarla("HTTPS_PROXY", std::string("http://") + d.kimlik + "@" + GetParam().vekilAdresi);
    auto [b, birak] = Baglam::Sureli(Baglam::Arka(), kBaglanmaSuresi);
    auto c = GetParam().tasima->Bagla(b, GetParam().adres);
    birak();
    OrtamSil("HTTPS_PROXY");
    ASSERT_EQ(c.Tamam(), d.gecer) << (c ? "" : c.hata().Metin());
    if (d.gecer) {
      auto m = sor(**c, "yanki tünel");
      ASSERT_TAMAM(m);
      EXPECT_EQ(m->veri, "tünel");
    } else if (GetParam().vekilKimligi) {
      EXPECT_NE(c.hata().Metin().find("407"), std::string::npos) << c.hata().Metin();
    }
  }
}

// The development relay answers a registration with its challenge.
TEST_P(TasimaTest, GelistirmeRelayi) {
  if (GetParam().relayAdres.empty()) GTEST_SKIP() << "geliştirme relay'i yok";
  auto b = baglan(GetParam().relayAdres);
  ASSERT_TRUE(b);
  auto cift = protokol::AnahtarCiftiUret();
  ASSERT_TRUE(cift.Tamam());
  protokol::Kayit k;
  k.Proto = 1;
  k.Pubkey = protokol::PubkeyKodla(cift->genel);
  k.Platform = "windows";
  k.Ad = "PC";
  k.Surum = "1.0.0";
  k.Yetenekler = std::vector<std::string>{};
  auto paket = protokol::Paketle(&k);
  ASSERT_TAMAM(paket);
  auto c = sor(*b, *paket);
  ASSERT_TAMAM(c);
  auto m = protokol::Coz(c->veri);
  ASSERT_TRUE(m.Tamam()) << c->veri;
  EXPECT_EQ((*m)->MesajTipi(), "meydan");
}

INSTANTIATE_TEST_SUITE_P(Uclar, TasimaTest, testing::ValuesIn(TasimaUclari()),
                         [](const testing::TestParamInfo<TasimaUcu>& i) { return i.param.ad; });

}  // namespace
}  // namespace yorvel::baglanti::test
