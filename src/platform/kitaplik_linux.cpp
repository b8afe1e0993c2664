/*
 * Loads shared libraries with dlopen, trying each candidate name in turn, and looks up symbols
 * with dlsym. Failures become errors that carry the first name tried and the last dlerror text.
 */
#include "platform/kitaplik_linux.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace yorvel::platform {

Beklenen<void*> KitaplikYukle(std::initializer_list<const char*> adlar) {
  // dlerror's text belongs to the thread, and a load may run on any command's thread.
  static std::mutex kilit;
  std::lock_guard k(kilit);
  std::string neden;
  for (const char* ad : adlar) {
    // The first name that loads wins; RTLD_LOCAL keeps its symbols out of the lookups of libraries
    // loaded later.
    if (void* h = dlopen(ad, RTLD_LAZY | RTLD_LOCAL)) return h;
    if (const char* e = dlerror()) neden = e;
  }
  std::string metin = "platform: kitaplık yüklenemedi";
  if (adlar.size() > 0) metin += std::string(" (") + *adlar.begin() + ")";
  if (!neden.empty()) metin += ": " + neden;
  return Hata::Yeni(metin);
}

Beklenen<void*> KitaplikSembolu(void* kitaplik, const char* ad) {
  if (kitaplik == nullptr) return Hata::Yeni("platform: kitaplık yok");
  // Clears any earlier dlerror text before the lookup.
  dlerror();
  void* p = dlsym(kitaplik, ad);
  if (p == nullptr) return Hata::Yeni(std::string("platform: işlev yok: ") + ad);
  return p;
}

}  // namespace yorvel::platform
