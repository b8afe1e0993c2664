#include "ui/yerel_arayuz.h"

#include "ui/zenity_arayuz.h"

namespace yorvel::ui {

ArayuzPtr YerelArayuz() {
  static const ArayuzPtr arayuz = std::make_shared<ZenityArayuz>(YerelSurecCalistirici());
  return arayuz;
}

}  // namespace yorvel::ui
