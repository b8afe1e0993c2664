// "olay_gunlugu_ozeti": recent trouble in the system's event log — crashes, unexpected and planned
// shutdowns, and every critical or error event of the last 72 hours — and how long ago the newest
// crash or unexpected shutdown happened. The counting loop, its limits, the reading state and the
// summary live here; opening the log and fetching its events come from a reader of the platform.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::komut {

using OlayAni = std::chrono::system_clock::time_point;

// The four queries, run in this order.
enum class OlaySorgusu {
  MaviEkran,            // system crash reports
  BeklenmedikKapanma,   // shutdowns the system did not plan
  PlanliKapanma,        // shutdowns and restarts that were asked for
  KritikHata,           // critical and error events of any source
};

// What one fetch gave.
struct OlayParti {
  std::size_t sayi = 0;          // events fetched; 0 at the end of the results or on a failure
  std::optional<OlayAni> zaman;  // the creation time of the first of them that has one, if asked
};

// One opened query of the last 72 hours; its events come newest first.
class OlayAkisi {
 public:
  virtual ~OlayAkisi() = default;
  // At most `enCok` further events. With `zamanIste`, the events are looked at in order until one
  // gives its creation time.
  virtual OlayParti Sonraki(std::size_t enCok, bool zamanIste) = 0;
};

// The log, opened for one run of the command. One query at a time: a query is read to its end
// (or dropped) before the next is opened.
class OlayGunlugu {
 public:
  virtual ~OlayGunlugu() = default;
  // An error: the query could not be opened (for instance, access denied). `zamanOku`: the caller
  // will ask for creation times.
  virtual Beklenen<std::unique_ptr<OlayAkisi>> Sorgula(OlaySorgusu sorgu, bool zamanOku) = 0;
};

class OlayOkuyucu {
 public:
  virtual ~OlayOkuyucu() = default;
  // What the summary names when the log cannot be used at all ("wevtapi").
  virtual std::string KaynakAdi() = 0;
  // The log of the 72 hours up to `simdi` (the wall time of the command's clock; the Windows query
  // measures its window on the system's clock). An error: the log's interface is missing or no log
  // can be read.
  virtual Beklenen<std::unique_ptr<OlayGunlugu>> Ac(OlayAni simdi) = 0;
};

// The reader of this platform.
std::shared_ptr<OlayOkuyucu> YerelOlayOkuyucu();

inline constexpr std::chrono::hours kOlayPenceresi{72};
inline constexpr std::chrono::seconds kOlayButcesi{20};
// Events counted per query before it stops (tested before each fetch, so a count may pass it by
// less than one fetch).
inline constexpr std::int64_t kOlaySiniri = 2000;
inline constexpr std::size_t kOlayPartisi = 32;

struct OlaySayimi {
  std::int64_t sayi = -1;
  std::optional<OlayAni> zaman;
  bool acildi = false;
};

// Counts one query's events until the results end, the limit is reached or the deadline passes.
OlaySayimi wtOlaySay(OlayGunlugu& gunluk, OlaySorgusu sorgu, bool zamanOku,
                     Saat::An sonTarih, const Saat& saat);
// A count as text: decimal, or "bilinmiyor" when negative.
std::string wtOlaySayiMetin(std::int64_t sayi);
// Hours as text: "<n> saat önce", or "yok" when negative.
std::string wtOlaySonMetin(std::int64_t saat);
// A Windows FILETIME (100 ns since 1601-01-01 UTC) as an instant; none for a time too far from ours
// to be a real event's (such as 0).
std::optional<OlayAni> DosyaZamaniAn(std::uint64_t dosyaZamani);

// The one record of "olay_gunlugu_ozeti"; it never fails. `saat` measures the 20-second budget, and
// its wall time is the end of the window and what the last event's age is measured against.
protokol::Sonuc olayGunluguOzeti(OlayOkuyucu& okuyucu, const Saat& saat,
                                 const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi olayGunluguOzetiKomutu;

}  // namespace yorvel::komut
