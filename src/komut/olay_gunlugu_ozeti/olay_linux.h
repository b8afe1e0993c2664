// The Linux event-log reader over a chosen journal: the machine's system journal, or the journal
// files of one folder (a fixture in tests).
#pragma once

#include <memory>
#include <string>

#include "komut/olay_gunlugu_ozeti/olay.h"

namespace yorvel::komut {

// The journal files of `klasor`; the local system journal when `klasor` is empty.
std::shared_ptr<OlayOkuyucu> LinuxOlayOkuyucu(std::string klasor);

}  // namespace yorvel::komut
