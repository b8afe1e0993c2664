// The decision for one session request. Consent fails closed: only an explicit accept before the
// request's deadline opens a session; every other path refuses with a reason.
#pragma once

#include <string_view>

#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "ui/arayuz.h"

namespace yorvel::baglanti {

// Asks through `arayuz` (may be null) under `baglam` unless the device is `kilitli`.
protokol::Karar KararUret(const BaglamPtr& baglam, ui::Arayuz* arayuz, std::string_view oturumID,
                          std::string_view metin, bool kilitli);

}  // namespace yorvel::baglanti
