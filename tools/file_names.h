// A file's name as the command-line host shows it: in a message or a
// report heading, and as an argument of a command it suggests.
#pragma once

#include <string>

namespace names {

// The name as it is when every byte of it can stand on a terminal's line
// (bytes from 0x80 up, as in UTF-8 names, included); else in double
// quotes with its control bytes (below 0x20, 0x7F, and the C1 controls as
// UTF-8 writes them, 0xC2 0x80 to 0xC2 0x9F), quotes and backslashes
// escaped ("\n", "\t", "\x1B", "\xC2\x9B", "\"", "\\"), so that a message
// stays one line and no control in a name reaches the terminal.
std::string Shown(const std::string &file);

// The name as one argument of a command typed at the shell, with "--"
// before one that starts with a dash: as it is where no character in it
// means anything to the shell, else quoted; a name with control bytes is
// quoted as $'...', with the escapes of Shown (bash, zsh and ksh read it).
std::string CommandArgument(const std::string &file);

} // namespace names
