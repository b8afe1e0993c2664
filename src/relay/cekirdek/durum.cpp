/*
 * Makes the shared conflict error once, and a fresh state whose 32-byte secret comes from the
 * protocol's random source.
 */
#include "relay/cekirdek/durum.h"

#include "protokol/imza.h"

namespace yorvel::relay {

const Hata& ErrCakisma() {
  static const Hata h = Hata::Yeni("cakisma");
  return h;
}

Beklenen<Durum> YeniDurum() {
  Durum d;
  d.sir.resize(32);
  if (Hata h = protokol::RastgeleDoldur(d.sir)) return Hata::Sar("relay: sır üretilemedi: ", h);
  return d;
}

}  // namespace yorvel::relay
