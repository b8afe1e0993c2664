// "sistem_bilgisi": the operating system and its version, host name, signed-in account, time since
// start and how full the system drive is. The decisions and the summary live here; the raw
// readings come from a reader of the platform.
#pragma once

#include <chrono>
#include <cstdint>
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

struct DiskAlani {
  std::uint64_t toplam = 0;  // bytes of the whole volume
  std::uint64_t bos = 0;     // free bytes of the whole volume, not only the caller's share
};

// Raw readings of the machine. Each one either gives its value or says that it could not be read;
// none invents a value.
class SistemOkuyucu {
 public:
  virtual ~SistemOkuyucu() = default;
  // "windows" or "linux".
  virtual std::string Isletim() = 0;
  virtual Beklenen<std::string> Surum() = 0;
  virtual Beklenen<std::string> HostAdi() = 0;
  // The account the agent runs as (DOMAIN\user on Windows).
  virtual Beklenen<std::string> Kullanici() = 0;
  virtual Beklenen<std::chrono::milliseconds> AcikKalma() = 0;
  virtual Beklenen<DiskAlani> SistemDiski() = 0;
};

// The reader of this platform.
std::shared_ptr<SistemOkuyucu> YerelSistemOkuyucu();

// The used share of a volume as a whole percentage (truncated), or nothing when the volume could
// not be read or reports a size of 0.
std::optional<std::int64_t> diskYuzde(const Beklenen<DiskAlani>& disk);

// "Windows 10.0 (build 19045)".
std::string WindowsSurumMetni(std::uint32_t ana, std::uint32_t ara, std::uint32_t derleme);
// The PRETTY_NAME of an os-release text, unquoted; nothing when it has none.
std::optional<std::string> OsReleaseAdi(std::string_view osRelease);
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"; either side may be missing.
std::string LinuxSurumMetni(std::string_view dagitim, std::string_view cekirdekAdi,
                            std::string_view cekirdekSurumu);

// The one record of "sistem_bilgisi"; it never fails.
protokol::Sonuc sistemBilgisi(SistemOkuyucu& okuyucu, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi sistemBilgisiKomutu;

}  // namespace yorvel::komut
