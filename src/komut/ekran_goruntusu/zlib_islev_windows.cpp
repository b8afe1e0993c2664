#include "komut/ekran_goruntusu/zlib_islev.h"

namespace yorvel::komut {

const ZlibIslevleri* zlibIslevleri() {
  static const ZlibIslevleri f{&::deflateInit_, &::deflate, &::deflateEnd, &::deflateBound, &::crc32};
  return &f;
}

}  // namespace yorvel::komut
