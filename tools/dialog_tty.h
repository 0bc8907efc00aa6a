// Who answers the plug-in's options dialog when the command-line host runs
// an import: the command's flags, or the person at the terminal.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "standin/ui.h"

struct DialogAnswer {
    bool scene = false;       // --scene: check "create &scene entries"
    bool add = false;         // --add: select "add to &library"
    bool cancel = false;      // --cancel: press Cancel instead of OK
};

// Installs the answer for every dialog of this run. With any of the flags,
// the dialog is answered from them (controls found by their texts); without
// them, by the person at the terminal when standard input is one; else with
// Enter (OK) on the dialog's initial state.
void InstallDialogResponder(const DialogAnswer &answer);

#if !defined(_WIN32)
// The parts of the above.

// Answers from the flags: the changes, then OK or Cancel.
std::shared_ptr<standin::DialogResponder> FlagResponder(const DialogAnswer &answer);

// The dialog drawn as text lines from its template's texts and the controls'
// states. With underline, access-key letters are underlined (terminal
// escapes); without, the texts keep their '&' markers.
std::string DrawDialog(const standin::Dialog &dialog, bool underline);

// What a key pressed at the terminal does in the dialog: an access-key
// letter or a control's number clicks it, Enter is OK, Escape or q (unless
// it is an access key) is Cancel; nullopt for a key that does nothing.
std::optional<standin::UserAction> KeyAction(const standin::Dialog &dialog, int key);
#endif
