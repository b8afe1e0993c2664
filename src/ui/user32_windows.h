// The user32 and comctl32 functions of the message boxes and the session window, looked up in the
// system folder on first use. A missing library or function fails only the box or window that
// needed it.
#pragma once

#include <windows.h>

#include "temel/beklenen.h"

namespace yorvel::ui {

#define YORVEL_USER32_ISLEVLERI(X)                                                               \
  X(MessageBoxW) X(SetWindowsHookExW) X(UnhookWindowsHookEx) X(CallNextHookEx)                   \
  X(SetDlgItemTextW) X(SetForegroundWindow) X(PostMessageW) X(SendMessageW) X(RegisterClassExW)  \
  X(CreateWindowExW) X(DefWindowProcW) X(DestroyWindow) X(ShowWindow) X(GetMessageW)             \
  X(TranslateMessage) X(DispatchMessageW) X(IsDialogMessageW) X(PostQuitMessage) X(SetFocus)     \
  X(SetWindowTextW) X(AdjustWindowRectEx) X(GetSystemMetrics) X(SystemParametersInfoW)           \
  X(LoadCursorW) X(GetSysColorBrush) X(GetDlgItem) X(GetWindowThreadProcessId)

struct User32 {
#define YORVEL_USER32_ALAN(ad) decltype(&::ad) ad = nullptr;
  YORVEL_USER32_ISLEVLERI(YORVEL_USER32_ALAN)
#undef YORVEL_USER32_ALAN
};

// The table, complete, or the error of the first function that could not be found.
Beklenen<const User32*> User32Islevleri();

}  // namespace yorvel::ui
