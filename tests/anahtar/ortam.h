// What the key store's test fixtures need of the platform: environment variables (the suites'
// common ones), named pipes, and which platform this is.
#pragma once

#include <string>

#include "ortak/ortam.h"

namespace yorvel::anahtar::test {

using yorvel::test::OrtamAyarla;
using yorvel::test::OrtamSil;

// Makes a named pipe at `yol`; false where there are none (Windows).
bool AdliBoruOlustur(const std::string& yol);

// This run is the inner half of the Secret Service test, inside a session bus of its own.
bool OturumVeriYoluTesti();

// Linux: owner-only modes, symbolic links and the per-user master secret exist.
extern const bool kLinux;

}  // namespace yorvel::anahtar::test
