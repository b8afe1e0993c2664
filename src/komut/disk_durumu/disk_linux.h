// The Linux reader of "disk_durumu" over a root folder: "" for the machine itself, a fixture
// folder in tests (holding proc/self/mounts, sys/class/block/…, dev/… and the mount points).
#pragma once

#include <memory>
#include <string>

#include "komut/disk_durumu/disk.h"

namespace yorvel::komut {

std::shared_ptr<DiskOkuyucu> LinuxDiskOkuyucu(std::string kok);

}  // namespace yorvel::komut
