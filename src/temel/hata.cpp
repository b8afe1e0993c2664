/*
 * Builds immutable error nodes shared by pointer. Sar links each new node to the wrapped one, and
 * Iceriyor walks that chain comparing node addresses, so identity survives any wrapping.
 */
#include "temel/hata.h"

namespace yorvel {

Hata Hata::Yeni(std::string metin) {
  return Hata(std::make_shared<const Durum>(Durum{std::move(metin), nullptr}));
}

Hata Hata::Sar(std::string_view once, const Hata& ic, std::string_view sonra) {
  if (!ic) return Hata();
  std::string metin;
  metin.reserve(once.size() + ic.Metin().size() + sonra.size());
  metin.append(once).append(ic.Metin()).append(sonra);
  return Hata(std::make_shared<const Durum>(Durum{std::move(metin), ic.durum_}));
}

const std::string& Hata::Metin() const noexcept {
  // Gives a lasting reference for the no-error case, which has no node.
  static const std::string bos;
  return durum_ ? durum_->metin : bos;
}

Hata Hata::Ic() const { return durum_ ? Hata(durum_->ic) : Hata(); }

bool Hata::Iceriyor(const Hata& hedef) const noexcept {
  if (!hedef.durum_) return false;
  for (const Durum* d = durum_.get(); d != nullptr; d = d->ic.get()) {
    if (d == hedef.durum_.get()) return true;
  }
  return false;
}

}  // namespace yorvel
