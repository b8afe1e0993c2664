// "yazici_listesi": the printers installed for the user (local queues and printer connections) and
// the default printer. The decisions and the summary live here; the raw list comes from a reader of
// the platform.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::komut {

struct YaziciOkumasi {
  // The printer names as the system reports them, in its order (empty names included).
  Beklenen<std::vector<std::string>> adlar = std::vector<std::string>{};
  // The default printer's name; empty when none is set.
  Beklenen<std::string> varsayilan = std::string();
};

class YaziciOkuyucu {
 public:
  virtual ~YaziciOkuyucu() = default;
  virtual YaziciOkumasi Oku() = 0;
};

// The reader of this platform.
std::shared_ptr<YaziciOkuyucu> YerelYaziciOkuyucu();

// The non-empty names in ascending byte order; none when the list could not be read.
std::vector<std::string> yazicilariOku(const YaziciOkumasi& okuma);
// The default printer's name, or "" when there is none or it could not be read.
std::string varsayilanYazici(const YaziciOkumasi& okuma);

// The one record of "yazici_listesi"; it never fails.
protokol::Sonuc yaziciListesi(YaziciOkuyucu& okuyucu, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi yaziciListesiKomutu;

}  // namespace yorvel::komut
