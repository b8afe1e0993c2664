// "outlook_adres_defteri": does the classic Outlook client keep an offline address book for the
// user, and how many days ago was it last updated? The decisions and the summary live here; the
// folder walk comes from a reader of the platform.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"
#include "temel/saat.h"

namespace yorvel::komut {

struct DizinGirdisi {
  std::string yol;     // the whole path, for OutlookOkuyucu::DegisimZamani
  std::string ad;      // the last part
  bool dizin = false;  // a directory the walk goes into (a link to one is not)
};

class OutlookOkuyucu {
 public:
  virtual ~OutlookOkuyucu() = default;
  // LOCALAPPDATA joined with "Microsoft" and "Outlook"; nothing when the variable is unset or empty.
  virtual std::optional<std::string> AramaKoku() = 0;
  // The entries of one folder (without "." and ".."), in any order; an entry that cannot be read
  // is left out, a folder that cannot be listed (or is missing) gives nothing.
  virtual std::optional<std::vector<DizinGirdisi>> Listele(const std::string& klasor) = 0;
  // The modification time of an entry of the walk.
  virtual Beklenen<std::chrono::system_clock::time_point> DegisimZamani(const std::string& yol) = 0;
};

// The reader of this platform.
std::shared_ptr<OutlookOkuyucu> YerelOutlookOkuyucu();

// Calls `ziyaret` for every entry below `kok`, at any depth, depth first in lexical order, going
// into the entries marked `dizin` only; folders that cannot be listed are skipped.
void klasorGez(OutlookOkuyucu& okuyucu, const std::string& kok,
               const std::function<void(const DizinGirdisi&)>& ziyaret);

// The one record of "outlook_adres_defteri"; "desteklenmiyor" without LOCALAPPDATA. The book's age
// is measured against the wall time of `saat`.
protokol::Sonuc outlookAdresDefteri(OutlookOkuyucu& okuyucu, const Saat& saat, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi outlookAdresDefteriKomutu;

}  // namespace yorvel::komut
