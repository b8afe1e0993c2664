// "kurulu_programlar": how many programs are installed, and the first eight by name and version.
// On Windows the items are the uninstall entries of the registry; on Linux the desktop entries of
// the applications folders, with the version of the Debian package that ships the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "komut/defter.h"
#include "komut/yardimci/xdg/xdg.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"

namespace yorvel::komut {

// One item of a source, as read; items that cannot be read are not reported at all.
struct ProgramAdayi {
  std::string ad;      // the name as stored (not trimmed); empty when it has none
  bool gizli = false;  // the source hides it (see UninstallGizli, MasaustuGizli)
  int kaynak = 0;      // which source of the reader it came from
  std::string konum;   // where the reader finds the item again (sub-key name, desktop file)
};

class KuruluProgramOkuyucu {
 public:
  virtual ~KuruluProgramOkuyucu() = default;
  // Every item of every source, in the order of the sources and, within one, of the system.
  virtual std::vector<ProgramAdayi> Adaylar() = 0;
  // The versions (not trimmed; empty when none or unreadable) of the items kept, in their order.
  virtual std::vector<std::string> Surumler(const std::vector<ProgramAdayi>& tutulanlar) = 0;
};

// The reader of this platform.
std::shared_ptr<KuruluProgramOkuyucu> YerelKuruluProgramOkuyucu();

// An uninstall entry is hidden by "SystemComponent" 1 or a non-empty "ParentKeyName".
bool UninstallGizli(std::optional<std::uint64_t> sistemBileseni, std::string_view ustAnahtarAdi);
// A desktop file counts as a program when it is an entry of Type=Application that is neither
// NoDisplay nor Hidden.
bool MasaustuGizli(const std::optional<xdg::MasaustuGirdisi>& girdi);

// Names listed in the summary.
inline constexpr std::size_t kListelenenProgram = 8;

// The one record of "kurulu_programlar"; it never fails.
protokol::Sonuc kuruluProgramlar(KuruluProgramOkuyucu& okuyucu, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi kuruluProgramlarKomutu;

}  // namespace yorvel::komut
