// The import options dialog: dialog 104 of the module's resources.
#include "dialog.h"

#include "iface.h"
#include "resource.h"

ImportOptionsT ImportOptions = {0, 0};

int ShowOptionsDialog()
{
    const INT_PTR code = DialogBoxParamA(ModuleInstance, MAKEINTRESOURCEA(IDD_IMPORT_OPTIONS),
                                         GetActiveWindow(), OptionsDialogProc, 0);
    // -1: the dialog could not be created, which counts as Cancel.
    return code > 0 ? static_cast<int>(code) : 0;
}

INT_PTR CALLBACK OptionsDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Every opening starts from the same state, whatever was chosen last.
        CheckDlgButton(dlg, IDC_SCENE_ENTRIES, BST_UNCHECKED);
        CheckRadioButton(dlg, IDC_ADD_TO_LIBRARY, IDC_NEW_LIBRARY, IDC_NEW_LIBRARY);
        CenterWindow(dlg, GetCOREInterface()->GetMAXHWnd());
        SetFocus(dlg);
        return FALSE; // the focus is set already
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            ImportOptions.createSceneEntries =
                static_cast<int>(IsDlgButtonChecked(dlg, IDC_SCENE_ENTRIES));
            ImportOptions.newLibrary = static_cast<int>(IsDlgButtonChecked(dlg, IDC_NEW_LIBRARY));
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, 0);
            return TRUE;
        default:
            // Clicks on the check box and the radio buttons: the controls
            // keep their own state.
            return FALSE;
        }
    default:
        return FALSE;
    }
}
