// Placeholder windows until the Win32 stand-in lands.
#include "standin/ui.h"

#include "iface.h"

namespace standin {
HWND MainWindow()
{
    static int mainWindow;
    return reinterpret_cast<HWND>(&mainWindow);
}
} // namespace standin

BOOL CenterWindow(HWND, HWND) { return TRUE; }
