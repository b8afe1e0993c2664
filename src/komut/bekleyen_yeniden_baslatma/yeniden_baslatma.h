// "bekleyen_yeniden_baslatma": is the system waiting for a restart, and why; is fast start-up on.
// The decisions and the summary live here; the raw probes come from a reader of the platform.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::komut {

// The sizes in bytes of the two lists of file operations that wait for the next start: nothing
// when the value is absent, an error when it cannot be read.
struct DosyaDegisimleri {
  Beklenen<std::optional<std::uint32_t>> ilk = std::optional<std::uint32_t>();
  Beklenen<std::optional<std::uint32_t>> ikinci = std::optional<std::uint32_t>();
};

// Raw probes of the machine. A probe that finds nothing says false or nothing; one that cannot
// look says so with an error.
class YenidenBaslatmaOkuyucu {
 public:
  virtual ~YenidenBaslatmaOkuyucu() = default;
  // The mark that installed updates need a restart exists.
  virtual Beklenen<bool> GuncellemeIsareti() = 0;
  // The mark that component servicing has a restart pending exists.
  virtual Beklenen<bool> BilesenIsareti() = 0;
  // The pending file operations; nothing when their place (the key) does not exist.
  virtual Beklenen<std::optional<DosyaDegisimleri>> DosyaDegisimi() = 0;
  // The fast start-up setting (1 is on); nothing when it cannot be read.
  virtual std::optional<std::uint32_t> HizliBaslatma() = 0;
};

// The reader of this platform.
std::shared_ptr<YenidenBaslatmaOkuyucu> YerelYenidenBaslatmaOkuyucu();

// "açık" or "kapalı".
std::string wtYbAcikKapali(bool acik);

// The one record of "bekleyen_yeniden_baslatma"; it never fails.
protokol::Sonuc bekleyenYenidenBaslatma(YenidenBaslatmaOkuyucu& okuyucu, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi yenidenBaslatmaKomutu;

}  // namespace yorvel::komut
