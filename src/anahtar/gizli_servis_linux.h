// The Secret Service of the user's session (a keyring that the desktop unlocks at login), which
// keeps the per-user master secret where one exists. libsecret is loaded on first use only, so an
// agent that never needs it does not carry it (with GLib and GIO it costs a few MiB of memory).
#pragma once

#include "anahtar/ana_sir_linux.h"
#include "temel/beklenen.h"

namespace yorvel::anahtar::ic {

// The session has no Secret Service: no session bus, libsecret not installed, or no service on the
// bus. Recognised with Hata::Iceriyor; any other error is a failure of a service that is there.
const Hata& ErrServisYok();

// Reads the stored master secret into `sir`; false when the service holds none.
Beklenen<bool> ServistenOku(AnaSir& sir);
// Stores `sir` as the master secret, replacing a stored one.
Hata ServiseYaz(const AnaSir& sir);

}  // namespace yorvel::anahtar::ic
