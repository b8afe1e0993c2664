// The second question of "program_kur": which program will be installed, in the user's words.
#pragma once

#include <string>

#include "protokol/deger.h"

namespace yorvel::komut {

// The name the question shows: the install catalogue's name of the package, or "Program".
std::string programKurKonusu(const protokol::Harita& parametreler);
// The question put to the user before the program named `ad` is installed.
std::string programKurSorusu(const std::string& ad);

}  // namespace yorvel::komut
