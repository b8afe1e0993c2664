/*
 * Turns messages into text frames and back on one connection. Yaz encodes a message and hands it
 * to YazPaket, which writes it under yazKilit_ within a 30 s limit. Oku reads one frame and turns
 * it into an error if it is not text, fails to decode, or decodes to nothing.
 */
#include "baglanti/kanal.h"

#include <chrono>
#include <string>

namespace yorvel::baglanti {
namespace {
constexpr std::chrono::seconds kYazmaSuresi{30};
}

Hata Kanal::Yaz(const BaglamPtr& baglam, const protokol::Mesaj& m) {
  auto paket = protokol::Paketle(&m);
  if (!paket) return Hata::Sar("baglanti: paketleme: ", paket.hata());
  return YazPaket(baglam, *paket);
}

Hata Kanal::YazPaket(const BaglamPtr& baglam, std::string_view paket) {
  // The limit counts from before the lock: time spent behind another writer is part of it.
  auto [yazmaCtx, birak] = Baglam::Sureli(baglam, kYazmaSuresi);
  Hata h;
  {
    std::lock_guard k(yazKilit_);
    h = baglanti_->Yaz(yazmaCtx, paket);
  }
  // The timed context is released as soon as the write returns, whether it failed or not.
  birak();
  if (h) return Hata::Sar("baglanti: yazma: ", h);
  return {};
}

Beklenen<protokol::MesajPtr> Kanal::Oku(const BaglamPtr& baglam) {
  auto cerceve = baglanti_->Oku(baglam);
  if (!cerceve) return cerceve.hata();
  if (cerceve->tip != CerceveTipi::Metin) {
    return Hata::Yeni("baglanti: beklenmeyen çerçeve tipi: " + std::string(CerceveTipiAdi(cerceve->tip)));
  }
  auto mesaj = protokol::Coz(cerceve->veri);
  if (!mesaj) return Hata::Sar("baglanti: çözme: ", mesaj.hata());
  // Coz can succeed yet give a null message; that is made an error, so callers may dereference
  // what Oku returns.
  if (!*mesaj) return Hata::Yeni("baglanti: çözme: boş mesaj");
  return std::move(*mesaj);
}

}  // namespace yorvel::baglanti
