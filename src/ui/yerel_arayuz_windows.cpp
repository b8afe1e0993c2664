// Windows has no native message boxes in this service yet: the zenity service over the Windows
// runner, which finds no zenity there, answers Kullanilabilir false and fails every dialog cleanly
// (consent refused as not shown, the code window and information box with an error).
#include "ui/yerel_arayuz.h"

#include "ui/zenity_arayuz.h"

namespace yorvel::ui {

ArayuzPtr YerelArayuz() {
  static const ArayuzPtr arayuz = std::make_shared<ZenityArayuz>(platform::YerelSurecCalistirici());
  return arayuz;
}

}  // namespace yorvel::ui
