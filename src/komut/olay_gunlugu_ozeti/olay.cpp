/*
 * Builds the platform-independent event-log summary. It opens the log through an OlayOkuyucu, then
 * runs the four queries one after another through wtOlaySay, and all of them share one deadline.
 * From those counts it takes the newest crash or unexpected-shutdown time, derives a reading state
 * and formats both the fields and the text summary. Each query is counted in batches until its
 * results end, the count limit is reached or the shared deadline passes.
 */
#include "komut/olay_gunlugu_ozeti/olay.h"

#include <cstdint>
#include <string>

#include "komut/sonuc.h"

namespace yorvel::komut {
namespace {

// The window as a plain number of hours, written into both the "pencere_saat" field and the
// summary text.
constexpr std::int64_t kPencereSaat = kOlayPenceresi.count();

// The same six fields on both the unavailable path and the normal path; -1 in a count or in
// sonSaat marks it unknown.
protokol::Harita wtOlayAlanlar(std::int64_t mavi, std::int64_t beklenmedik, std::int64_t planli,
                               std::int64_t sonSaat, const std::string& durum) {
  return {{"pencere_saat", kPencereSaat},       {"mavi_ekran_sayi", mavi},
          {"beklenmedik_kapanma_sayi", beklenmedik}, {"planli_kapanma_sayi", planli},
          {"son_olay_saat_once", sonSaat},      {"durum", durum}};
}

}  // namespace

OlaySayimi wtOlaySay(OlayGunlugu& gunluk, OlaySorgusu sorgu, bool zamanOku,
                     Saat::An sonTarih, const Saat& saat) {
  auto akis = gunluk.Sorgula(sorgu, zamanOku);
  // A query that cannot be opened keeps the struct defaults: sayi -1 and acildi false. The summary
  // later shows this as "bilinmiyor".
  if (!akis || *akis == nullptr) return {};
  // From here on acildi is true, even if the loop below never fetches because the deadline has
  // already passed. That case reports 0, not unknown.
  OlaySayimi sayim{0, std::nullopt, true};
  // Both limits are checked only before a fetch. For example, 1990 events already counted plus a
  // batch of 32 gives 2022.
  while (sayim.sayi < kOlaySiniri && saat.Simdi() <= sonTarih) {
    // A time is asked for only until one is found. Streams come newest first, so the first time
    // found is the newest.
    const OlayParti parti = (*akis)->Sonraki(kOlayPartisi, zamanOku && !sayim.zaman);
    // Zero is both the end of the results and a failed fetch; either one stops the count.
    if (parti.sayi == 0) break;
    if (zamanOku && !sayim.zaman && parti.zaman) sayim.zaman = parti.zaman;
    sayim.sayi += static_cast<std::int64_t>(parti.sayi);
  }
  return sayim;
}

std::string wtOlaySayiMetin(std::int64_t sayi) {
  return sayi < 0 ? "bilinmiyor" : std::to_string(sayi);
}

std::string wtOlaySonMetin(std::int64_t saat) {
  return saat < 0 ? "yok" : std::to_string(saat) + " saat önce";
}

std::optional<OlayAni> DosyaZamaniAn(std::uint64_t dosyaZamani) {
  using Adim = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
  // 1601-01-01 to 1970-01-01 in 100 ns steps.
  constexpr std::int64_t kFark = 116444736000000000;
  // About 146 years either side of 1970: far beyond any event, and within the clock's range.
  constexpr std::int64_t kSinir = (std::int64_t{1} << 62) / 100;
  // Values above INT64_MAX are rejected before the signed cast, so the cast cannot wrap.
  if (dosyaZamani > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  const std::int64_t adim = static_cast<std::int64_t>(dosyaZamani) - kFark;
  // A FILETIME of 0 gives adim = -116444736000000000, which is below -kSinir (about -4.6e16), so
  // no instant is returned.
  if (adim > kSinir || adim < -kSinir) return std::nullopt;
  return OlayAni(std::chrono::duration_cast<OlayAni::duration>(Adim(adim)));
}

protokol::Sonuc olayGunluguOzeti(OlayOkuyucu& okuyucu, const Saat& saat,
                                 const protokol::Komut& komut) {
  auto s = bosSonuc(komut);
  // The command reports success even when the log cannot be opened; only the fields and summary
  // tell the difference.
  s.Ok = true;
  const OlayAni simdi = saat.DuvarSimdi();
  auto gunluk = okuyucu.Ac(simdi);
  if (!gunluk || *gunluk == nullptr) {
    s.Alanlar = wtOlayAlanlar(-1, -1, -1, -1, "bilinmiyor");
    s.Ozet = "Olay günlüğü arayüzü kullanılamadı (" + okuyucu.KaynakAdi() + " okunamadı)";
    return s;
  }
  // One deadline for all four queries: a slow earlier query leaves less time for the later ones.
  const auto sonTarih = saat.Simdi() + kOlayButcesi;
  const auto mavi = wtOlaySay(**gunluk, OlaySorgusu::MaviEkran, true, sonTarih, saat);
  const auto beklenmedik = wtOlaySay(**gunluk, OlaySorgusu::BeklenmedikKapanma, true, sonTarih, saat);
  // Planned shutdowns and critical events feed only counts, so their creation times are never
  // read.
  const auto planli = wtOlaySay(**gunluk, OlaySorgusu::PlanliKapanma, false, sonTarih, saat);
  const auto kritik = wtOlaySay(**gunluk, OlaySorgusu::KritikHata, false, sonTarih, saat);

  // Only crashes and unexpected shutdowns compete for "son olay"; planned shutdowns do not.
  std::optional<OlayAni> enYeni = mavi.acildi ? mavi.zaman : std::nullopt;
  if (beklenmedik.acildi && beklenmedik.zaman && (!enYeni || *beklenmedik.zaman > *enYeni)) {
    enYeni = beklenmedik.zaman;
  }
  std::int64_t sonSaat = -1;
  if (enYeni) {
    const auto gecen = std::chrono::duration_cast<std::chrono::hours>(simdi - *enYeni);
    // Truncated to whole hours: 90 minutes ago gives 1. A time after simdi (clock skew) gives 0.
    sonSaat = gecen.count() < 0 ? 0 : gecen.count();
  }

  // The critical query counts only toward "okundu". If all four open, the state is "okundu". If
  // the first three open but the critical query fails, it is "kismi". If none of the first three
  // opens, it is "bilinmiyor".
  const int acilan = int{mavi.acildi} + int{beklenmedik.acildi} + int{planli.acildi};
  const std::string durum = acilan == 0                      ? "bilinmiyor"
                            : acilan == 3 && kritik.acildi ? "okundu"
                                                           : "kismi";
  s.Alanlar = wtOlayAlanlar(mavi.sayi, beklenmedik.sayi, planli.sayi, sonSaat, durum);
  s.Ozet = kisaltMetin("Son " + std::to_string(kPencereSaat) + " saat — mavi ekran: " +
                       wtOlaySayiMetin(mavi.sayi) + " · beklenmedik kapanma: " +
                       wtOlaySayiMetin(beklenmedik.sayi) + " · planlı kapanma: " +
                       wtOlaySayiMetin(planli.sayi) + " · kritik/hata olayı: " +
                       wtOlaySayiMetin(kritik.sayi) + " · son olay: " + wtOlaySonMetin(sonSaat) +
                       " · okuma: " + durum);
  return s;
}

const KomutGirdisi olayGunluguOzetiKomutu{&servisleIsle<OlayOkuyucu, &olayGunluguOzeti>,
                                          &servisKur<OlayOkuyucu, &YerelOlayOkuyucu>};

}  // namespace yorvel::komut
