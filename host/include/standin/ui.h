// The stand-in's windows: the host's main window, the active window, and
// (where the Win32 stand-in is in use) the dialogs it runs.
#pragma once

#include "../win32ui.h"

namespace standin {

// The host's main window.
HOSTAPI HWND MainWindow();

} // namespace standin
