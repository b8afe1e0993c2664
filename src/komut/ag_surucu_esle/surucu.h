// "ag_surucu_esle": connects a network share to a drive letter for the signed-in user. A letter
// that is connected already is only reported; otherwise the mapping runs on a worker of its own,
// and the command stops waiting for it when its context ends. Windows only: Linux has no drive
// letters and answers "desteklenmiyor".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"

namespace yorvel::komut {

class SurucuServisi {
 public:
  virtual ~SurucuServisi() = default;
  // The share the local device ("X:") is connected to, or nothing when it is not connected (or
  // remembered but unavailable, or unreadable).
  virtual std::optional<std::string> MevcutBaglanti(const std::string& yerelAd) = 0;
  // Connects the device to the share with the user's own credentials; `kalici` also remembers it
  // for later logons. The system's error number, 0 on success. May block for a long time.
  virtual std::uint32_t Bagla(const std::string& yerelAd, const std::string& uzakAd, bool kalici) = 0;
};

// The service of this platform; none on Linux.
std::shared_ptr<SurucuServisi> YerelSurucuServisi();

// The reason word of a mapping error number: the fixed table, else "hata_<number>".
std::string surucuHataNedeni(std::uint32_t hata);
// Whether two share names are the same once trailing backslashes are gone, regardless of case.
bool ayniPaylasim(std::string_view a, std::string_view b);

// The one record of "ag_surucu_esle".
protokol::Sonuc agSurucuEsle(const std::shared_ptr<SurucuServisi>& servis, const BaglamPtr& baglam,
                             const protokol::Komut& komut);

// The registry's entries: the handler, and the real service put into the executor's services.
std::vector<protokol::Sonuc> agSurucuEsleIsle(Yurutucu& y, const BaglamPtr& b, const protokol::Komut& k);
void agSurucuServisKur(Servisler& s);

}  // namespace yorvel::komut
