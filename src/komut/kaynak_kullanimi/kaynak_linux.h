// The Linux reader of "kaynak_kullanimi" with its sources named: /proc below `kok` ("" for the
// machine's own), the XDG folders from `ortam`.
#pragma once

#include <memory>
#include <string>

#include "komut/kaynak_kullanimi/kaynak.h"
#include "komut/yardimci/xdg/xdg.h"

namespace yorvel::komut {

std::shared_ptr<KaynakOkuyucu> LinuxKaynakOkuyucu(std::string kok, xdg::OrtamOkuyucu ortam);

}  // namespace yorvel::komut
