// "disk_durumu": free and total space of every fixed drive, and separately that of the system
// drive. The decisions and the summary live here; the raw readings come from a reader of the
// platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::komut {

struct SurucuAlani {
  std::uint64_t bos = 0;     // free bytes of the whole volume, not only the caller's share
  std::uint64_t toplam = 0;  // bytes of the whole volume
};

// Raw readings of the machine's drives.
class DiskOkuyucu {
 public:
  virtual ~DiskOkuyucu() = default;
  // The fixed drives by name, in the platform's order: "C:" … on Windows (letter order), mount
  // points on Linux (mount order).
  virtual std::vector<std::string> SabitSurucular() = 0;
  virtual Beklenen<SurucuAlani> SurucuAlan(const std::string& surucu) = 0;
  // Whether `surucu` is the system drive: on Windows its name begins with SistemSurucusuMetni of
  // the SystemDrive variable (see SurucuSistemde), on Linux it is the file system that holds "/".
  virtual bool SistemSurucusu(const std::string& surucu) = 0;
};

// The reader of this platform.
std::shared_ptr<DiskOkuyucu> YerelDiskOkuyucu();

// The system drive's text for matching: the SystemDrive value, "C:" when it is empty, one trailing
// backslash removed, upper-cased.
std::string SistemSurucusuMetni(std::string_view ortamDegeri);
// Whether the upper-cased drive name begins with the system drive's text.
bool SurucuSistemde(std::string_view surucu, std::string_view sistemMetni);

// The one record of "disk_durumu"; it never fails.
protokol::Sonuc diskDurumu(DiskOkuyucu& okuyucu, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi diskDurumuKomutu;

}  // namespace yorvel::komut
