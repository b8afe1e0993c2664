/*
 * Looks up each user32 function in the list once through platform::SistemIslevi and keeps the
 * pointers in a User32 table. The first lookup that fails stops the rest and becomes the table's
 * error. User32Islevleri builds the table in a function-local static, so a failure lasts for the
 * whole process.
 */
#include "ui/user32_windows.h"

#include "platform/islev_windows.h"

namespace yorvel::ui {
namespace {

Beklenen<User32> yukle() {
  User32 t;
  Hata h;
// The `if (!h)` guard skips every lookup after the first failure, so the error returned is always
// that of the earliest missing function in list order.
#define YORVEL_USER32_YUKLE(ad)                                                           \
  if (!h) {                                                                              \
    auto f = platform::SistemIslevi<decltype(&::ad)>(L"user32.dll", #ad);                \
    if (f)                                                                               \
      t.ad = *f;                                                                         \
    else                                                                                 \
      h = f.hata();                                                                      \
  }
  YORVEL_USER32_ISLEVLERI(YORVEL_USER32_YUKLE)
#undef YORVEL_USER32_YUKLE
  if (h) return h;
  return t;
}

}  // namespace

Beklenen<const User32*> User32Islevleri() {
  // Initialised once, on the first call, with thread-safe static initialisation; later calls
  // return the cached table or its error without loading anything.
  static const Beklenen<User32> tablo = yukle();
  if (!tablo) return tablo.hata();
  // The pointer refers to static storage, so it stays valid for the rest of the process.
  return &*tablo;
}

}  // namespace yorvel::ui
