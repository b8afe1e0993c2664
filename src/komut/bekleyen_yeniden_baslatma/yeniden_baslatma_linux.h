// The Linux reader of "bekleyen_yeniden_baslatma" over a root folder: "" for the machine itself,
// a fixture folder in tests (holding run/reboot-required or not).
#pragma once

#include <memory>
#include <string>

#include "komut/bekleyen_yeniden_baslatma/yeniden_baslatma.h"

namespace yorvel::komut {

std::shared_ptr<YenidenBaslatmaOkuyucu> LinuxYenidenBaslatmaOkuyucu(std::string kok);

}  // namespace yorvel::komut
