// The plug-in's code is linked into this test program without the module's
// entry; the program's own instance handle variable stands in for it. Tests
// that show dialogs point it at resources they registered.
#include "plugin/dialog.h"

HINSTANCE ModuleInstance = nullptr;
