/*
 * Builds the chained audit log and checks it. Zincirle validates an event, reads the last stored
 * record, numbers the new one after it, links the previous digest, computes its own digest and
 * stores it. Yaz serialises calls to Zincirle behind a mutex and supplies the time. ZinciriDogrula
 * replays the store in order and finds the first broken record.
 */
#include "relay/denetim/gunluk.h"

namespace yorvel::relay::denetim {

DenetimGunlugu::DenetimGunlugu(DenetimDeposu& depo, SaatPtr saat) : depo_(depo), saat_(std::move(saat)) {}

Beklenen<DenetimKaydi> Zincirle(DenetimDeposu& depo, const DenetimOlayi& olay, DenetimAni zaman) {
  DenetimKaydi k;
  k.zaman = zaman;
  k.operatorAdi = olay.operatorAdi;
  k.adres = olay.adres;
  k.eylem = olay.eylem;
  k.konu = olay.konu;
  k.cihaz = olay.cihaz;
  k.ayrintilar = olay.ayrintilar;
  if (Hata h = KayitGecerli(k)) return h;
  auto son = depo.Son();
  if (!son) return Hata::Sar("denetim günlüğü okunamadı: ", son.hata());
  // When the store is empty, the first record gets number 1 and keeps its default `onceki`, the
  // same value verification starts from.
  if (*son) {
    k.sira = (*son)->sira + 1;
    k.onceki = (*son)->ozet;
  } else {
    k.sira = 1;
  }
  k.ozet = ZincirOzeti(k);
  if (Hata h = depo.Ekle(k)) return Hata::Sar("denetim kaydı yazılamadı: ", h);
  return k;
}

Beklenen<DenetimKaydi> DenetimGunlugu::Yaz(const DenetimOlayi& olay) {
  // The time is floored to whole microseconds and read before the lock, so two concurrent writes
  // can be numbered in an order that differs from their times.
  const auto zaman = std::chrono::floor<std::chrono::microseconds>(saat_->DuvarSimdi());
  std::lock_guard kilit(kilit_);
  return Zincirle(depo_, olay, zaman);
}

Beklenen<DogrulamaSonucu> ZinciriDogrula(const DenetimDeposu& depo) {
  DogrulamaSonucu sonuc;
  Ozet onceki{};
  std::uint64_t beklenenSira = 1;
  Hata h = depo.Oku([&](const DenetimKaydi& k) -> Hata {
    ++sonuc.kayitSayisi;
    // After a break, the remaining records are still counted but are no longer checked.
    if (sonuc.kirilma) return {};
    std::string neden;
    if (k.sira != beklenenSira) {
      neden = "kayıt numarası " + std::to_string(k.sira) + ", " + std::to_string(beklenenSira) +
              " beklenirdi: kayıt silinmiş, eklenmiş ya da yeri değişmiş";
    } else if (k.onceki != onceki) {
      neden = "önceki kaydın özeti uyuşmuyor";
    } else if (k.ozet != ZincirOzeti(k)) {
      neden = "kaydın özeti içeriğiyle uyuşmuyor: içerik ya da özet değişmiş";
    }
    if (!neden.empty()) {
      // `konum` is the count so far, including this record, which gives its position in storage
      // order from 1.
      sonuc.kirilma = Kirilma{k.sira, sonuc.kayitSayisi, std::move(neden)};
      return {};
    }
    // `sonOzet` moves only over records that pass, so after a break it holds the last good
    // record's digest.
    onceki = k.ozet;
    sonuc.sonOzet = k.ozet;
    ++beklenenSira;
    return {};
  });
  if (h) return Hata::Sar("denetim günlüğü okunamadı: ", h);
  return sonuc;
}

}  // namespace yorvel::relay::denetim
