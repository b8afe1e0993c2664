/*
 * Hands out zlib's statically linked functions as a table built once; the result is never null.
 */
#include "komut/ekran_goruntusu/zlib_islev.h"

namespace yorvel::komut {

const ZlibIslevleri* zlibIslevleri() {
  static const ZlibIslevleri f{&::deflateInit2_, &::deflateSetDictionary, &::deflate, &::deflateEnd, &::deflateBound, &::crc32,
                                   &::adler32, &::adler32_combine};
  return &f;
}

}  // namespace yorvel::komut
