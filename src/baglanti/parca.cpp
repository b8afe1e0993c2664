#include "baglanti/parca.h"

#include <algorithm>
#include <string>

namespace yorvel::baglanti {
namespace {
constexpr std::size_t kIlkTampon = 64u * 1024u;
}

std::string_view CerceveTipiAdi(CerceveTipi tip) {
  switch (tip) {
    case CerceveTipi::Metin:
      return "metin";
    case CerceveTipi::Ikili:
      return "ikili";
  }
  return "bilinmeyen";
}

Beklenen<Cerceve> MesajTopla(std::size_t sinir, const ParcaAl& al) {
  Cerceve c;
  std::size_t dolu = 0;
  bool ilk = true;
  // The buffer may reach one byte past the limit: that byte tells a message of exactly `sinir`
  // bytes from a longer one without waiting for more than the peer sends.
  const std::size_t tavan = sinir + 1;
  for (;;) {
    if (dolu == c.veri.size()) {
      const std::size_t yeni = std::min(tavan, std::max(kIlkTampon, c.veri.size() * 2));
      c.veri.resize(yeni);
    }
    auto p = al(c.veri.data() + dolu, c.veri.size() - dolu);
    if (!p) return p.hata();
    if (p->uzunluk > c.veri.size() - dolu) return Hata::Yeni("alınan parça tampondan büyük");
    if (ilk) {
      c.tip = p->tip;
      ilk = false;
    } else if (p->tip != c.tip) {
      return Hata::Yeni("mesajın parçaları farklı tipte");
    }
    dolu += p->uzunluk;
    if (dolu > sinir) return Hata::Yeni("mesaj sınırı aşıldı");
    if (p->son) {
      c.veri.resize(dolu);
      return c;
    }
  }
}

}  // namespace yorvel::baglanti
