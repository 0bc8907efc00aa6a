// A file's name as the command-line host shows it: in a message or a
// report heading, and as an argument of a command it suggests. Usage
// errors show a command, an option or a value the same way.
#pragma once

#include <string>

namespace names {

// The name as it is when it holds no control (standin/controls.h: the C0
// controls, DEL, the C1 controls as UTF-8 writes them; UTF-8 letters are
// none); else in double quotes with its controls, quotes and backslashes
// escaped ("\n", "\t", "\x1B", "\xC2\x9B", "\"", "\\"), so that a message
// stays one line and no control in a name reaches the terminal.
std::string Shown(const std::string &name);

// The name as one argument of a command typed at the shell, with "--"
// before one that starts with a dash: as it is where no character in it
// means anything to the shell, else quoted; a name with control bytes is
// quoted as $'...', with the escapes of Shown (bash, zsh and ksh read it).
std::string CommandArgument(const std::string &file);

} // namespace names
