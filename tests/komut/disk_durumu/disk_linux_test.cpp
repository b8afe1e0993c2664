// The Linux reader on a fixture root (mounts, sysfs, device links and mount points that the test
// makes), and once on this machine.
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "komut/disk_durumu/disk_linux.h"
#include "ortak/gecici_dizin.h"
#include "sahte.h"

namespace yorvel::komut {
namespace {

namespace fs = std::filesystem;

struct DiskFiksturu {
  yorvel::test::GeciciDizin dizin{"yorvel-disk"};
  fs::path kok = dizin.Yol();

  void yaz(const std::string& yol, const std::string& metin) { dizin.Yaz(yol, metin); }
  void bag(const std::string& yol, const std::string& hedef) {
    fs::create_directories((kok / yol).parent_path());
    fs::create_directory_symlink(hedef, kok / yol);
  }
  // A disk in sysfs, with its partitions reached through /sys/class/block as the kernel links them.
  void disk(const std::string& ad, bool cikarilabilir, std::vector<std::string> bolumler) {
    yaz("sys/block/" + ad + "/removable", cikarilabilir ? "1\n" : "0\n");
    bag("sys/class/block/" + ad, "../../block/" + ad);
    for (const auto& b : bolumler) {
      yaz("sys/block/" + ad + "/" + b + "/partition", "1\n");
      bag("sys/class/block/" + b, "../../block/" + ad + "/" + b);
    }
  }
};

TEST(LinuxDisk, YalnizYerelSabitAygitlarBirerKez) {
  DiskFiksturu f;
  f.disk("sda", false, {"sda2"});
  f.disk("sdb", true, {"sdb1"});
  f.disk("nvme0n1", false, {"nvme0n1p1"});
  f.disk("dm-0", false, {});
  f.disk("loop0", false, {});
  f.disk("sr0", true, {});
  f.yaz("dev/dm-0", "");
  fs::create_directories(f.kok / "dev/mapper");
  fs::create_symlink("../dm-0", f.kok / "dev/mapper/vg-veri");
  f.yaz("proc/self/mounts",
        "sysfs /sys sysfs rw,nosuid 0 0\n"
        "/dev/sda2 / ext4 rw,relatime 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/nvme0n1p1 /boot/efi vfat rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"  // the same device again (a bind mount)
        "/dev/mapper/vg-veri /srv/veri\\040dizini ext4 rw 0 0\n"
        "/dev/loop0 /snap/core/1 squashfs ro 0 0\n"
        "/dev/sdb1 /media/usb vfat rw 0 0\n"
        "/dev/sr0 /media/cd iso9660 ro 0 0\n"
        "/dev/root /mnt/kok ext4 rw 0 0\n"  // no node, no sysfs entry for its device
        "sunucu:/paylasim /mnt/ag nfs4 rw 0 0\n"
        "eksik satir\n");
  for (const char* n : {"boot/efi", "home", "srv/veri dizini", "snap/core/1", "media/usb", "media/cd",
                        "mnt/kok", "mnt/ag", "tmp"}) {
    fs::create_directories(f.kok / n);
  }
  auto okuyucu = LinuxDiskOkuyucu(f.kok.string());
  EXPECT_EQ(okuyucu->SabitSurucular(), (std::vector<std::string>{"/", "/boot/efi", "/srv/veri dizini"}));
  EXPECT_TRUE(okuyucu->SistemSurucusu("/"));
  EXPECT_FALSE(okuyucu->SistemSurucusu("/boot/efi"));

  // Space of the fixture's mount points: the file system the temporary folder is on.
  struct statvfs v {};
  ASSERT_EQ(statvfs(f.kok.c_str(), &v), 0);
  const auto s = diskDurumu(*okuyucu, test::KomutYap("disk_durumu"));
  EXPECT_EQ(s.Alanlar.at("surucu_sayisi"), 3);
  EXPECT_EQ(s.Alanlar.at("sistem_toplam_gb"),
            static_cast<std::int64_t>(std::uint64_t{v.f_blocks} * v.f_frsize >> 30));
  EXPECT_EQ(s.Ozet.rfind("Disk: / ", 0), 0u) << s.Ozet;
}

TEST(LinuxDisk, OkunamayanKaynaklar) {
  DiskFiksturu f;
  auto okuyucu = LinuxDiskOkuyucu(f.kok.string());
  EXPECT_TRUE(okuyucu->SabitSurucular().empty());  // no mounts file
  EXPECT_FALSE(okuyucu->SurucuAlan("/yok/boyle/bir/yer").Tamam());

  // A device whose removable flag cannot be read is not taken for a fixed one.
  f.yaz("sys/class/block/vdz/size", "8\n");
  f.yaz("proc/self/mounts", "/dev/vdz / ext4 rw 0 0\n");
  EXPECT_TRUE(okuyucu->SabitSurucular().empty());
}

TEST(LinuxDisk, BuMakinedeSistemSurucusu) {
  auto okuyucu = YerelDiskOkuyucu();
  const auto suruculer = okuyucu->SabitSurucular();
  const auto s = diskDurumu(*okuyucu, test::KomutYap("disk_durumu"));
  ASSERT_TRUE(s.Ok);
  if (std::find(suruculer.begin(), suruculer.end(), "/") == suruculer.end()) {
    // "/" is not on a local disk here (a container's overlay, a network root): no system figures.
    EXPECT_EQ(s.Alanlar.at("sistem_toplam_gb"), 0);
    GTEST_SKIP() << "\"/\" bu makinede yerel bir diskte değil";
  }
  struct statvfs v {};
  ASSERT_EQ(statvfs("/", &v), 0);
  EXPECT_EQ(s.Alanlar.at("sistem_toplam_gb"),
            static_cast<std::int64_t>(std::uint64_t{v.f_blocks} * v.f_frsize >> 30));
}

}  // namespace
}  // namespace yorvel::komut
