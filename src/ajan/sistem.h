// Small services of the operating system that start-up needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yorvel::ajan {

// "windows" or "linux".
std::string_view PlatformMetni();
// The arguments after the program name, as UTF-8.
std::vector<std::string> KomutSatiri(int argc, char** argv);
// Makes the process DPI-aware on Windows (entry points looked up on first use); nothing elsewhere.
void dpiAyarla();
// The machine's DNS host name; "cihaz" when it cannot be read or is empty.
std::string cihazAdi();

}  // namespace yorvel::ajan
