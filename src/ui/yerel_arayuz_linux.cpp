/*
 * Builds the zenity dialog service once, with the local process runner, and hands every caller the
 * same shared pointer.
 */
#include "ui/yerel_arayuz.h"

#include "ui/zenity_arayuz.h"

namespace yorvel::ui {

ArayuzPtr YerelArayuz() {
  static const ArayuzPtr arayuz = std::make_shared<ZenityArayuz>(platform::YerelSurecCalistirici());
  return arayuz;
}

}  // namespace yorvel::ui
