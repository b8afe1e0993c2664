// The session window on Windows: a small window of the agent's own, above all ordinary windows,
// with the title, one status line, a moving (marquee) bar, a disabled "OK" and the button "Kes".
// It runs on a thread of its own with its own message loop; Durum, Kesildi and Kapat may be
// called from any thread. "Kes", Escape, the title bar's close button and a close request from
// outside all end it the same way: Kesildi is raised once, after the window has gone.
#pragma once

#include <memory>
#include <string_view>

#include "ui/arayuz.h"
#include "ui/user32_windows.h"

namespace yorvel::ui {

// Opens the window (an empty title means kVarsayilanBaslik) and returns once it is on screen.
Beklenen<std::unique_ptr<OturumPenceresi>> PencereOturumuAc(std::string_view baslik);
// The same through the functions of `u`, which outlives the window (tests put in failing ones).
Beklenen<std::unique_ptr<OturumPenceresi>> PencereOturumuAc(std::string_view baslik, const User32& u);

}  // namespace yorvel::ui
