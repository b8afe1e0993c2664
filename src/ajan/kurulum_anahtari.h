// The two readers of an organisation setup key: from a file, or one line typed on the console.
#pragma once

#include <string>

#include "temel/beklenen.h"

namespace yorvel::ajan {

// The file's content with surrounding white space removed; a read error is returned unchanged.
Beklenen<std::string> dosyadanAnahtar(const std::string& yol);

// Prompts on standard output and reads one line from standard input (4096-byte reads), without
// echo when it is a terminal. Fails only when nothing at all could be read; the answer is trimmed,
// an empty line gives "".
Beklenen<std::string> stdinAnahtar();

}  // namespace yorvel::ajan
