// zlib's compressor for the PNG encoder. Linux loads libz on first use (the idle agent does not
// need it); the Windows build carries it statically.
#pragma once

#include <zlib.h>

namespace yorvel::komut {

struct ZlibIslevleri {
  decltype(&::deflateInit2_) deflateInit2_ = nullptr;
  decltype(&::deflateSetDictionary) deflateSetDictionary = nullptr;
  decltype(&::deflate) deflate = nullptr;
  decltype(&::deflateEnd) deflateEnd = nullptr;
  decltype(&::deflateBound) deflateBound = nullptr;
  decltype(&::crc32) crc32 = nullptr;
  decltype(&::adler32) adler32 = nullptr;
  decltype(&::adler32_combine) adler32_combine = nullptr;
};

// The functions, or null when the library cannot be had.
const ZlibIslevleri* zlibIslevleri();

}  // namespace yorvel::komut
