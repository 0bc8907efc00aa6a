// The import options dialog (dialog 104 of the module's resources) and the
// placement options it confirms.
#pragma once

#include "win32ui.h"

// The module's instance handle, as the module entry received it. Resources
// (dialog 104, the version block) are looked up through it.
extern HINSTANCE ModuleInstance;

// Where imported materials go. Both are 0 when the module loads; only OK in
// the options dialog changes them.
struct ImportOptionsT {
    int createSceneEntries; // 1: a sphere node per material in the scene
    int newLibrary;         // 1: replace the current library, 0: add to it
};
extern ImportOptionsT ImportOptions;

// Shows dialog 104 over the active window. Answers 1 when confirmed with OK
// (ImportOptions then holds the choices), 0 on Cancel or when the dialog
// cannot be shown.
int ShowOptionsDialog();

INT_PTR CALLBACK OptionsDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
