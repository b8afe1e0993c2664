// The relay host's administration commands: `vori-relay operator ...` and `vori-relay denetim ...`.
// They work on relay.db in the data folder (the server's --veri, --ayar and default), also while the
// server runs; every change is written with its audit record ("sistem") in one transaction.
#pragma once

#include <string>
#include <vector>

namespace yorvel::relay {

// Whether the command line is an administration command (its first word "operator" or "denetim").
bool YonetimKomutuMu(const std::vector<std::string>& argumanlar);
// Runs it, writing to standard output and error: 0 done, 1 failed, 2 usage error.
int YonetimCalistir(const std::vector<std::string>& argumanlar, const char* ev, const char* xdg);
std::string YonetimKullanimi();

}  // namespace yorvel::relay
