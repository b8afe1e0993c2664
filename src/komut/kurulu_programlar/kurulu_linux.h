// The Linux reader of "kurulu_programlar" with its sources named: the XDG folders from `ortam`,
// the package database in `dpkgKlasoru` (normally /var/lib/dpkg).
#pragma once

#include <memory>
#include <string>

#include "komut/kurulu_programlar/kurulu.h"
#include "komut/yardimci/xdg/xdg.h"

namespace yorvel::komut {

std::shared_ptr<KuruluProgramOkuyucu> LinuxKuruluProgramOkuyucu(xdg::OrtamOkuyucu ortam, std::string dpkgKlasoru);

}  // namespace yorvel::komut
