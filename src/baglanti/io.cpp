// The two primitives through which every message travels: yaz (encode, one text frame under the
// write lock) and oku (one frame, decoded and validated).
#include <chrono>
#include <string>

#include "baglanti/istemci.h"

namespace yorvel::baglanti {
namespace {
constexpr std::chrono::seconds kYazmaSuresi{30};
}

Hata Istemci::yaz(const BaglamPtr& baglam, const BaglantiPtr& b, const protokol::Mesaj& m) {
  auto paket = protokol::Paketle(&m);
  if (!paket) return Hata::Sar("baglanti: paketleme: ", paket.hata());
  return yazPaket(baglam, b, *paket);
}

Hata Istemci::yazPaket(const BaglamPtr& baglam, const BaglantiPtr& b, std::string_view paket) {
  // The limit counts from before the lock: time spent behind another writer is part of it.
  auto [yazmaCtx, birak] = Baglam::Sureli(baglam, kYazmaSuresi);
  Hata h;
  {
    std::lock_guard k(yazKilit);
    h = b->Yaz(yazmaCtx, paket);
  }
  birak();
  if (h) return Hata::Sar("baglanti: yazma: ", h);
  return {};
}

Beklenen<protokol::MesajPtr> Istemci::oku(const BaglamPtr& baglam, const BaglantiPtr& b) {
  auto cerceve = b->Oku(baglam);
  if (!cerceve) return cerceve.hata();
  if (cerceve->tip != CerceveTipi::Metin) {
    return Hata::Yeni("baglanti: beklenmeyen çerçeve tipi: " + std::string(CerceveTipiAdi(cerceve->tip)));
  }
  auto mesaj = protokol::Coz(cerceve->veri);
  if (!mesaj) return Hata::Sar("baglanti: çözme: ", mesaj.hata());
  if (!*mesaj) return Hata::Yeni("baglanti: çözme: boş mesaj");
  return std::move(*mesaj);
}

}  // namespace yorvel::baglanti
