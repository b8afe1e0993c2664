// The ASCII fast path of the protocol's text scanners (reader and writer); the code points past
// it are read with temel/utf8.h.
#pragma once

#include <cstddef>

namespace yorvel::protokol::ic {

// Length of the leading run of ASCII bytes, eight at a time.
std::size_t AsciiOnek(const char* p, std::size_t n);

}  // namespace yorvel::protokol::ic
