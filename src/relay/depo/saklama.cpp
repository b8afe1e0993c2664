/*
 * Runs the retention sweep: Baslat sweeps at once, then zamanla asks the clock to call Supur again
 * after each kSupurmeAraligi, rescheduling from inside the callback.
 */
#include "relay/depo/saklama.h"

namespace yorvel::relay {

std::shared_ptr<SaklamaSupurgesi> SaklamaSupurgesi::Baslat(std::shared_ptr<EskiSonuclar> gecmis,
                                                           std::chrono::days gun, SaatPtr saat, GunlukcuPtr log) {
  // new is used because the constructor is private, which std::make_shared cannot reach.
  std::shared_ptr<SaklamaSupurgesi> s(
      new SaklamaSupurgesi(std::move(gecmis), gun, std::move(saat), std::move(log)));
  s->Supur();
  s->zamanla();
  return s;
}

void SaklamaSupurgesi::Supur() {
  auto silinen = gecmis_->EskileriSil(saat_->DuvarSimdi() - gun_);
  if (!silinen) {
    log_->Hatali("eski sonuçlar silinemedi", {HataAlani(silinen.hata())});
  } else if (*silinen > 0) {
    log_->Bilgi("eski sonuçlar silindi", {Alan("sonuc", static_cast<std::int64_t>(*silinen)),
                                          Alan("saklama_gun", static_cast<std::int64_t>(gun_.count()))});
  }
}

void SaklamaSupurgesi::zamanla() {
  // The callback holds only a weak pointer. Once the last owner lets go, the pending call does
  // nothing and the chain of sweeps ends.
  std::weak_ptr<SaklamaSupurgesi> zayif = weak_from_this();
  saat_->Zamanla(saat_->Simdi() + kSupurmeAraligi, [zayif] {
    if (auto s = zayif.lock()) {
      s->Supur();
      s->zamanla();
    }
  });
}

}  // namespace yorvel::relay
