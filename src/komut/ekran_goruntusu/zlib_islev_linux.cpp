#include "komut/ekran_goruntusu/zlib_islev.h"

#include "platform/kitaplik_linux.h"

namespace yorvel::komut {

const ZlibIslevleri* zlibIslevleri() {
  static const ZlibIslevleri* islevler = []() -> const ZlibIslevleri* {
    auto z = platform::KitaplikYukle({"libz.so.1", "libz.so"});
    if (!z) return nullptr;
    static ZlibIslevleri f;
    auto bul = [&](const char* ad, auto& hedef) {
      if (auto p = platform::KitaplikIslevi<std::remove_reference_t<decltype(hedef)>>(*z, ad)) hedef = *p;
    };
    bul("deflateInit_", f.deflateInit_);
    bul("deflate", f.deflate);
    bul("deflateEnd", f.deflateEnd);
    bul("deflateBound", f.deflateBound);
    bul("crc32", f.crc32);
    if (!f.deflateInit_ || !f.deflate || !f.deflateEnd || !f.deflateBound || !f.crc32) return nullptr;
    return &f;
  }();
  return islevler;
}

}  // namespace yorvel::komut
