#include "komut/bekleyen_yeniden_baslatma/yeniden_baslatma.h"

#include "komut/sonuc.h"

namespace yorvel::komut {
namespace {

// A list of file operations longer than its terminator (4 bytes) holds at least one entry.
constexpr std::uint32_t kBosListeBoyu = 4;

struct Yoklama {
  bool bekliyor = false;
  bool okunamadi = false;
};

Yoklama isaret(const Beklenen<bool>& b) { return b ? Yoklama{*b, false} : Yoklama{false, true}; }

Yoklama dosyaDegisimi(const Beklenen<std::optional<DosyaDegisimleri>>& d) {
  if (!d) return {false, true};
  if (!*d) return {};
  Yoklama y;
  for (const auto* boy : {&(*d)->ilk, &(*d)->ikinci}) {
    if (!*boy) {
      y.okunamadi = true;
    } else if (**boy && ***boy > kBosListeBoyu) {
      return {true, false};
    }
  }
  return y;
}

}  // namespace

std::string wtYbAcikKapali(bool acik) { return acik ? "açık" : "kapalı"; }

protokol::Sonuc bekleyenYenidenBaslatma(YenidenBaslatmaOkuyucu& okuyucu, const protokol::Komut& komut) {
  // The first probe that finds a restart decides; the later ones are not made.
  std::string neden;
  bool okunamadi = false;
  const Yoklama guncelleme = isaret(okuyucu.GuncellemeIsareti());
  okunamadi |= guncelleme.okunamadi;
  if (guncelleme.bekliyor) {
    neden = "guncelleme";
  } else {
    const Yoklama bilesen = isaret(okuyucu.BilesenIsareti());
    okunamadi |= bilesen.okunamadi;
    if (bilesen.bekliyor) {
      neden = "bilesen";
    } else {
      const Yoklama dosya = dosyaDegisimi(okuyucu.DosyaDegisimi());
      okunamadi |= dosya.okunamadi;
      if (dosya.bekliyor) neden = "dosya_degisimi";
    }
  }
  if (neden.empty()) neden = okunamadi ? "bilinmiyor" : "yok";

  // A setting that cannot be read counts as on: the safer guess for a restart that does not clear
  // what waits.
  const auto hizli = okuyucu.HizliBaslatma();
  const bool hizliAcik = !hizli || *hizli == 1;

  auto s = bosSonuc(komut);
  s.Ok = true;
  s.Alanlar["neden"] = neden;
  s.Alanlar["hizli_baslatma"] = hizliAcik;
  s.Ozet = kisaltMetin("Bekleyen yeniden başlatma: " + neden + " · hızlı başlatma: " +
                       wtYbAcikKapali(hizliAcik));
  return s;
}

const KomutGirdisi yenidenBaslatmaKomutu{&servisleIsle<YenidenBaslatmaOkuyucu, &bekleyenYenidenBaslatma>,
                                         &servisKur<YenidenBaslatmaOkuyucu, &YerelYenidenBaslatmaOkuyucu>};

}  // namespace yorvel::komut
