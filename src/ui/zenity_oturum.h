// The session window: zenity's pulsating progress dialog with the cancel button "Kes". Its status
// line is fed through the child's input; one watcher thread per window waits for the child and
// raises Kesildi once, however the window ended.
#pragma once

#include <memory>
#include <string_view>

#include "ui/arayuz.h"
#include "platform/surec.h"

namespace yorvel::ui {

// Opens the window (an empty title means kVarsayilanBaslik) and returns once it has started and
// has not failed at once. A window that dies right away is an error, not a cut session.
Beklenen<std::unique_ptr<OturumPenceresi>> ZenityOturumAc(platform::SurecCalistirici& calistirici,
                                                          std::string_view baslik);

}  // namespace yorvel::ui
