// Joining the pieces that a receive call gives into one message, under the read limit.
#include "baglanti/parca.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

namespace yorvel::baglanti {
namespace {

// A peer's frames as the receive call sees them: each frame is cut by the buffer it is read into,
// and a frame marked `son` ends the message.
struct Gelen {
  CerceveTipi tip;
  std::size_t uzunluk;
  bool son;
};

ParcaAl akis(std::deque<Gelen> kuyruk, int* cagri) {
  auto kalan = std::make_shared<std::deque<Gelen>>(std::move(kuyruk));
  auto sayac = std::make_shared<std::size_t>(0);
  return [kalan, sayac, cagri](char* hedef, std::size_t kapasite) -> Beklenen<Parca> {
    ++*cagri;
    if (kalan->empty()) return Hata::Yeni("bağlantı kapandı");
    Gelen& g = kalan->front();
    const std::size_t n = std::min(kapasite, g.uzunluk);
    for (std::size_t i = 0; i < n; ++i) hedef[i] = static_cast<char>('a' + (*sayac)++ % 26);
    g.uzunluk -= n;
    Parca p{g.tip, n, false};
    if (g.uzunluk == 0) {
      p.son = g.son;
      kalan->pop_front();
    }
    return p;
  };
}

TEST(MesajTopla, ParcalarVeSinir) {
  constexpr std::size_t kSinir = 1000000;
  constexpr auto M = CerceveTipi::Metin;
  constexpr auto I = CerceveTipi::Ikili;
  const struct {
    const char* ad;
    std::deque<Gelen> gelen;
    const char* hata;  // nullptr: a message of the bytes' total length
    CerceveTipi tip;
  } durumlar[] = {
      {"boş mesaj", {{M, 0, true}}, nullptr, M},
      {"tek çerçeve", {{M, 10, true}}, nullptr, M},
      {"parçalı", {{M, 3, false}, {M, 0, false}, {M, 7, true}}, nullptr, M},
      {"tam sınır, tek çerçeve", {{M, kSinir, true}}, nullptr, M},
      {"tam sınır, parçalı", {{M, kSinir - 1, false}, {M, 1, true}}, nullptr, M},
      {"sınırdan bir bayt fazla", {{M, kSinir + 1, true}}, "mesaj sınırı aşıldı", M},
      {"fazlası son parçada", {{M, kSinir, false}, {M, 1, true}}, "mesaj sınırı aşıldı", M},
      {"fazlası çok büyük", {{M, 5 * kSinir, true}}, "mesaj sınırı aşıldı", M},
      {"ikili", {{I, 4, false}, {I, 4, true}}, nullptr, I},
      {"tip değişiyor", {{M, 4, false}, {I, 4, true}}, "mesajın parçaları farklı tipte", M},
      {"yarıda kapandı", {{M, 4, false}}, "bağlantı kapandı", M},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    std::size_t toplam = 0;
    for (const auto& g : d.gelen) toplam += g.uzunluk;
    int cagri = 0;
    auto c = MesajTopla(kSinir, akis(d.gelen, &cagri));
    if (d.hata) {
      ASSERT_FALSE(c.Tamam());
      EXPECT_EQ(c.hata().Metin(), d.hata);
      continue;
    }
    ASSERT_TRUE(c.Tamam()) << c.hata().Metin();
    EXPECT_EQ(c->tip, d.tip);
    ASSERT_EQ(c->veri.size(), toplam);
    for (std::size_t i = 0; i < toplam; ++i) ASSERT_EQ(c->veri[i], static_cast<char>('a' + i % 26)) << i;
  }
}

// An oversized message is refused once the limit is passed, without reading the rest of it.
TEST(MesajTopla, FazlasiniOkumaz) {
  int cagri = 0;
  auto c = MesajTopla(100, akis({{CerceveTipi::Metin, 1u << 30, true}}, &cagri));
  ASSERT_FALSE(c.Tamam());
  EXPECT_EQ(cagri, 1);
}

}  // namespace
}  // namespace yorvel::baglanti
