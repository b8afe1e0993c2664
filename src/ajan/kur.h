// Self-installation for the current user: the device key, the optional organisation setup key, a
// copy of the program in the user's programs folder, the start-at-logon entry and a short report.
// No administrator rights, no single-instance lock, no relay.
#pragma once

#include <string>
#include <string_view>

#include "platform/dosya_degistir.h"
#include "temel/beklenen.h"
#include "temel/gunluk.h"

namespace yorvel::ajan {

// The whole installation; the first failing step ends it with its error. A stored device key that
// can never be opened here (its protection secret lost, damaged) is replaced by a new one, with a
// warning in `log` (may be null).
Hata kurulumuTamamla(const std::string& dizin, const std::string& anahtarDosya, bool otomatikBaslat,
                     const Gunlukcu* log = nullptr);

// The report printed after a successful installation (eight lines).
std::string kurulumRaporu(std::string_view kurulanYol, bool kurumsal, std::string_view pubkey,
                          bool otomatikBaslat);

// Platform part. Copies the running program to the per-user install folder; gives the installed
// path.
Beklenen<std::string> kurKopyala();
// Copies the running executable to `hedef` through a "<hedef>.yeni" sibling that is flushed and then
// renamed; the sibling is removed on every failure after it was created. Nothing happens when the
// program already runs from `hedef`.
Hata kendiniKopyala(const std::string& hedef);
// The error of a copy that stopped at `adim`, named for that step.
Hata kopyaHatasi(platform::DegistirmeAdimi adim, const Hata& h);
// Start at logon: the entry that starts `yol` (quoted) when the user logs on.
Hata otomatikBaslatYaz(const std::string& yol);
// Removes that entry; a missing entry is no error.
Hata otomatikBaslatSil();

}  // namespace yorvel::ajan
