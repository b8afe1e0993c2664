// The Linux reader of "posta_istemci_tani" with its environment named (LOCALAPPDATA, the XDG
// folders and $XDG_CURRENT_DESKTOP).
#pragma once

#include <memory>

#include "komut/posta_istemci_tani/posta.h"
#include "komut/yardimci/xdg/xdg.h"

namespace yorvel::komut {

std::shared_ptr<PostaOkuyucu> LinuxPostaOkuyucu(xdg::OrtamOkuyucu ortam);

}  // namespace yorvel::komut
