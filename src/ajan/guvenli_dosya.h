// File and stream services of the agent process (start-up, single instance, installation) beyond
// the platform layer's (platform/dosya.h): files in folders others may reach, the program's own
// path, standard input. Paths are UTF-8. Error texts carry the system's reason.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::ajan {

// A small file in a folder that others may have tampered with: the last path component is never
// followed through a link, the open never blocks on a FIFO, and only a regular file of this user
// with no second name and at most `enFazla` bytes is read.
Beklenen<std::string> GuvenliOku(const std::string& yol, std::size_t enFazla);
// Writes such a file in place (created with `mod`): never through a link, and an existing one only
// when it is a regular file of this user with no second name.
Hata GuvenliYaz(const std::string& yol, std::string_view icerik, unsigned mod);
// Creates a folder with its parents.
Hata DizinOlustur(const std::string& yol, unsigned mod);
// The full path of the running executable.
Beklenen<std::string> CalisanDosya();
// Reads at most `n` bytes of standard input; 0 at its end.
Beklenen<std::size_t> StdinOku(char* tampon, std::size_t n);
// When standard input is a terminal, stops it echoing what is typed until the returned function
// runs (which then also ends the line the user's Enter did not show); otherwise does nothing. The
// echo also comes back when an interrupt ends the program meanwhile.
std::function<void()> StdinYankisiz();
}  // namespace yorvel::ajan
