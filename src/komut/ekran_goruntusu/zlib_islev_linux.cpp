/*
 * Looks up zlib's compressor and checksum functions in the shared libz on the first call and keeps
 * the outcome for the rest of the process. The result is null when the library cannot be loaded or
 * when any of the eight functions is missing, so callers see either a complete table or none.
 */
#include "komut/ekran_goruntusu/zlib_islev.h"

#include "platform/kitaplik_linux.h"

namespace yorvel::komut {

const ZlibIslevleri* zlibIslevleri() {
  // A function-local static is initialised once, and the language makes that initialisation
  // thread-safe, so concurrent first callers load the library only once.
  static const ZlibIslevleri* islevler = []() -> const ZlibIslevleri* {
    auto z = platform::KitaplikYukle({"libz.so.1", "libz.so"});
    if (!z) return nullptr;
    // Static so the returned pointer stays valid after the lambda returns.
    static ZlibIslevleri f;
    auto bul = [&](const char* ad, auto& hedef) {
      if (auto p = platform::KitaplikIslevi<std::remove_reference_t<decltype(hedef)>>(*z, ad)) hedef = *p;
    };
    bul("deflateInit2_", f.deflateInit2_);
    bul("deflateSetDictionary", f.deflateSetDictionary);
    bul("deflate", f.deflate);
    bul("deflateEnd", f.deflateEnd);
    bul("deflateBound", f.deflateBound);
    bul("crc32", f.crc32);
    bul("adler32", f.adler32);
    bul("adler32_combine", f.adler32_combine);
    // All eight are required, so a partly filled table is never handed out.
    if (!f.deflateInit2_ || !f.deflateSetDictionary || !f.adler32 || !f.adler32_combine || !f.deflate || !f.deflateEnd || !f.deflateBound || !f.crc32) return nullptr;
    return &f;
  }();
  return islevler;
}

}  // namespace yorvel::komut
