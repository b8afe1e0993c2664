// The native dialog service of this platform: zenity boxes on the Linux desktop, message boxes on
// Windows. One value serves the whole process.
#pragma once

#include "ui/arayuz.h"

namespace yorvel::ui {

ArayuzPtr YerelArayuz();

}  // namespace yorvel::ui
