// "kaynak_kullanimi": memory load and installed memory, processor load over 750 ms, the number of
// programs that start with the session, and one reason word for the operator.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::komut {

// Memory as the system reports it.
struct BellekOkumasi {
  std::uint64_t yuk = 0;         // load in percent (may be out of range)
  std::uint64_t toplamBayt = 0;  // installed physical memory
};

// Processor times since start, in one unit; the kernel time includes the idle time.
struct IslemciSureleri {
  std::uint64_t bos = 0;
  std::uint64_t cekirdek = 0;
  std::uint64_t kullanici = 0;
};

class KaynakOkuyucu {
 public:
  virtual ~KaynakOkuyucu() = default;
  virtual Beklenen<BellekOkumasi> Bellek() = 0;
  virtual Beklenen<IslemciSureleri> Islemci() = 0;
  // Entries that start with the session; an error when no source could be read.
  virtual Beklenen<std::int64_t> BaslangicSayisi() = 0;
};

// The reader of this platform.
std::shared_ptr<KaynakOkuyucu> YerelKaynakOkuyucu();

inline constexpr std::chrono::milliseconds kIslemciOrnekAraligi{750};

struct BellekDurumu {
  std::int64_t yuzde = 0;
  std::int64_t gb = 0;  // GiB, halves rounded up
  bool okundu = false;
};
BellekDurumu BellekDegerlendir(const Beklenen<BellekOkumasi>& okuma);

// Percent busy between two samples; nothing when the difference cannot be trusted.
std::optional<std::int64_t> IslemciYuzdesi(const IslemciSureleri& once, const IslemciSureleri& sonra);

// "bellek_kritik", "baslangic_kalabalik", "normal" or "bilinmiyor".
std::string KaynakNedeni(const BellekDurumu& bellek, const Beklenen<std::int64_t>& baslangic);

// Linux sources: /proc/meminfo (load = (MemTotal − MemAvailable) × 100 / MemTotal) and the first
// "cpu" line of /proc/stat (idle = idle + iowait; guest time is already in user time).
std::optional<BellekOkumasi> MeminfoBellek(std::string_view meminfo);
std::optional<IslemciSureleri> ProcStatIslemci(std::string_view stat);

// Windows start-up sources as read: the value names of each Run key that could be enumerated, the
// file names (not folders) of each start-up folder that could be listed, and the names that
// StartupApproved turns off; all names already lower-cased.
struct WindowsBaslangicKaynaklari {
  std::vector<std::vector<std::string>> calistirAdlari;
  std::vector<std::vector<std::string>> klasorDosyalari;
  std::vector<std::string> kapali;  // not yet trimmed
};
// A StartupApproved value turns its entry off when its data is not empty and its first byte is
// even (0x02, 0x06 …).
bool BaslangicOnayiKapali(const std::vector<std::uint8_t>& veri);
// The count; an error when no source was read. Names are trimmed (Run values only), empty ones
// and "desktop.ini" skipped, the turned-off ones left out; no de-duplication across sources.
Beklenen<std::int64_t> WindowsBaslangicSay(const WindowsBaslangicKaynaklari& k);

// The one record of "kaynak_kullanimi"; it never fails. The processor is sampled `aralik` apart;
// the context's end cuts that wait short and leaves the processor load unread.
protokol::Sonuc kaynakKullanimi(KaynakOkuyucu& okuyucu, const BaglamPtr& baglam, const protokol::Komut& komut,
                                std::chrono::milliseconds aralik = kIslemciOrnekAraligi);

// Its entry in the command registry.
extern const KomutGirdisi kaynakKullanimiKomutu;

}  // namespace yorvel::komut
