// Raw readings of "disk_durumu" on Linux. The fixed drives are the file systems mounted from local,
// non-removable block devices: /proc/self/mounts in mount order, each device once (a bind mount
// or a second subvolume of a disk adds nothing), named by mount point; loop, RAM, optical and
// network block devices and squashfs images are left out. Space comes from statvfs.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "komut/disk_durumu/disk_linux.h"
#include "platform/dosya.h"

namespace yorvel::komut {
namespace {

// A field of /proc/self/mounts: blanks, tabs, line feeds and backslashes come as \ooo.
std::string mountAlani(std::string_view s) {
  std::string cikti;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        cikti += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    cikti += s[i];
  }
  return cikti;
}

std::optional<std::string> gercekYol(const std::string& yol) {
  char tampon[PATH_MAX];
  if (realpath(yol.c_str(), tampon) == nullptr) return std::nullopt;
  return std::string(tampon);
}

std::string_view sonParca(std::string_view yol) {
  const auto bolu = yol.rfind('/');
  return bolu == std::string_view::npos ? yol : yol.substr(bolu + 1);
}

bool onEkli(std::string_view s, std::initializer_list<std::string_view> onEkler) {
  for (const auto o : onEkler) {
    if (s.starts_with(o)) return true;
  }
  return false;
}

class LinuxDisk final : public DiskOkuyucu {
 public:
  explicit LinuxDisk(std::string kok) : kok_(std::move(kok)) {}

  std::vector<std::string> SabitSurucular() override {
    std::vector<std::string> suruculer;
    const auto mounts = platform::DosyaOku(kok_ + "/proc/self/mounts");
    if (!mounts) return suruculer;
    std::set<std::string> gorulen;  // the block devices already listed
    std::istringstream satirlar(*mounts);
    std::string satir;
    while (std::getline(satirlar, satir)) {
      std::istringstream alanlar(satir);
      std::string aygit, nokta, tur;
      if (!(alanlar >> aygit >> nokta >> tur)) continue;
      if (tur == "squashfs" || tur == "iso9660") continue;
      aygit = mountAlani(aygit);
      nokta = mountAlani(nokta);
      if (!aygit.starts_with("/dev/") || nokta.empty() || nokta.front() != '/') continue;
      const auto ad = blokAygiti(aygit, nokta);
      if (!ad || !gorulen.insert(*ad).second) continue;
      suruculer.push_back(nokta);
    }
    return suruculer;
  }

  Beklenen<SurucuAlani> SurucuAlan(const std::string& surucu) override {
    struct statvfs v {};
    if (statvfs((kok_ + surucu).c_str(), &v) != 0) {
      return Hata::Yeni("komut: sürücü alanı okunamadı: " + surucu);
    }
    const std::uint64_t birim = v.f_frsize != 0 ? v.f_frsize : v.f_bsize;
    return SurucuAlani{std::uint64_t{v.f_bfree} * birim, std::uint64_t{v.f_blocks} * birim};
  }

  bool SistemSurucusu(const std::string& surucu) override { return surucu == "/"; }

 private:
  // The kernel's name of a local, fixed block device mounted from `aygit` at `nokta` ("sda2",
  // "dm-0", "nvme0n1p3"), or nothing for any other device.
  std::optional<std::string> blokAygiti(const std::string& aygit, const std::string& nokta) const {
    // /dev/mapper/x and /dev/disk/by-*/x are links to the kernel's node.
    const auto node = gercekYol(kok_ + aygit);
    std::string ad(sonParca(node ? *node : aygit));
    auto sysfs = gercekYol(kok_ + "/sys/class/block/" + ad);
    if (!sysfs) {
      // A node the kernel names otherwise (/dev/root): the device of the mounted file system.
      struct stat s {};
      if (stat((kok_ + nokta).c_str(), &s) != 0) return std::nullopt;
      sysfs = gercekYol(kok_ + "/sys/dev/block/" + std::to_string(major(s.st_dev)) + ":" +
                        std::to_string(minor(s.st_dev)));
      if (!sysfs) return std::nullopt;
      ad = sonParca(*sysfs);
    }
    if (onEkli(ad, {"loop", "ram", "zram", "sr", "nbd", "rbd", "fd"})) return std::nullopt;
    // A partition's removable flag is that of its disk, the folder above it.
    std::string disk = *sysfs;
    struct stat p {};
    if (stat((disk + "/partition").c_str(), &p) == 0) disk = disk.substr(0, disk.rfind('/'));
    const auto cikarilabilir = platform::DosyaOku(disk + "/removable");
    if (!cikarilabilir || !cikarilabilir->starts_with('0')) return std::nullopt;
    return ad;
  }

  const std::string kok_;
};

}  // namespace

std::shared_ptr<DiskOkuyucu> LinuxDiskOkuyucu(std::string kok) {
  return std::make_shared<LinuxDisk>(std::move(kok));
}

std::shared_ptr<DiskOkuyucu> YerelDiskOkuyucu() { return LinuxDiskOkuyucu(""); }

}  // namespace yorvel::komut
