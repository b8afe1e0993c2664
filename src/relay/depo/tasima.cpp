#include "relay/depo/tasima.h"

#include <cerrno>
#include <cstdio>

#include "platform/hata_linux.h"
#include "protokol/imza.h"
#include "relay/depo/veri_dizini.h"
#include "relay/depo/durum_dosyasi.h"

namespace yorvel::relay {
namespace {

Hata yenidenAdlandir(const std::string& eski, const std::string& yeni) {
  if (std::rename(eski.c_str(), yeni.c_str()) != 0) {
    return platform::SistemHatasi("relay: " + eski + " aktarıldı ama " + yeni + " olarak adlandırılamadı", errno);
  }
  return {};
}

}  // namespace

Beklenen<AcilanDepo> DepoyuAc(const std::string& veri, std::chrono::system_clock::time_point simdi) {
  const std::string dbYolu = YolBirlestir(veri, kVeritabaniAdi);
  auto depo = SqliteDepo::Ac(dbYolu);
  if (!depo) return depo.hata();
  AcilanDepo a;
  a.depo = std::move(*depo);
  // The core writes a device as it registers, under its lock: a sync of the disk per registration
  // would cap registrations at the disk's syncs per second. What a power cut may lose here is a
  // device's first-seen date and what it said of itself, both written again at its next
  // registration (its code follows from its key and the secret), and an alias change of the last
  // moments.
  if (Hata h = a.depo->CommitleriBekletme()) return h;

  const std::string jsonYolu = YolBirlestir(veri, kEskiDurumAdi);
  auto icerik = DosyaOku(jsonYolu);
  if (!icerik) return icerik.hata();
  if (icerik->has_value()) {
    const std::string iz = protokol::AnahtarOzeti(**icerik);
    auto var = a.depo->DurumVar();
    if (!var) return var.hata();
    if (*var) {
      auto onceki = a.depo->AktarilanIz();
      if (!onceki) return onceki.hata();
      if (!onceki->has_value() || **onceki != iz) {
        return Hata::Yeni("relay: " + jsonYolu + " var ama " + dbYolu +
                          " zaten bir durum tutuyor; dosya aktarılmadı (eski bir yedekse kaldırın)");
      }
      if (Hata h = yenidenAdlandir(jsonYolu, YolBirlestir(veri, kTasinanDurumAdi))) return h;
    } else {
      auto d = DurumCoz(**icerik);
      if (!d) return Hata::Sar("relay: " + jsonYolu + " aktarılamadı: ", d.hata());
      const auto saniyeye = std::chrono::time_point_cast<std::chrono::seconds>(simdi);
      for (auto& [_, c] : d->cihazlar) {
        if (c.sonGorulme == std::chrono::system_clock::time_point{}) c.sonGorulme = saniyeye;
      }
      if (Hata h = a.depo->Aktar(*d, iz)) return Hata::Sar("relay: " + jsonYolu + " aktarılamadı: ", h);
      if (Hata h = yenidenAdlandir(jsonYolu, YolBirlestir(veri, kTasinanDurumAdi))) return h;
      a.aktarilan = d->cihazlar.size();
    }
  }
  auto durum = a.depo->Yukle(&a.yeni);
  if (!durum) return Hata::Sar("", durum.hata(), " (" + dbYolu + ")");
  a.durum = std::move(*durum);
  return a;
}

}  // namespace yorvel::relay
