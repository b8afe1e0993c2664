/*
 * Creates the message box service once in a function-local static and returns the same shared
 * pointer to every caller.
 */
#include "ui/yerel_arayuz.h"

#include "ui/mesaj_kutusu_windows.h"

namespace yorvel::ui {

ArayuzPtr YerelArayuz() {
  static const ArayuzPtr arayuz = std::make_shared<MesajKutusuArayuz>();
  return arayuz;
}

}  // namespace yorvel::ui
