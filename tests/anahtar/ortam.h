// Environment variables for the key store's test fixtures, set the way the product reads them.
#pragma once

#include <string>

namespace yorvel::anahtar::test {

void OrtamAyarla(const char* ad, const std::string& deger);
void OrtamSil(const char* ad);

// Makes a named pipe at `yol`; false where there are none (Windows).
bool AdliBoruOlustur(const std::string& yol);

// This run is the inner half of the Secret Service test, inside a session bus of its own.
bool OturumVeriYoluTesti();

// Linux: owner-only modes, symbolic links and the per-user master secret exist.
extern const bool kLinux;

}  // namespace yorvel::anahtar::test
