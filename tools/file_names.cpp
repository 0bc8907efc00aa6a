/*
 * Turns a file name into text for a message or for a shell command, with both forms sharing one
 * escaping routine that differs only in the quote character it protects.
 */
#include "tools/file_names.h"

#include <cstdio>

#include "standin/controls.h"

namespace names {
namespace {

bool HasControl(const std::string &s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (standin::ControlBytesAt(s.data(), s.size(), i) > 0)
            return true;
    return false;
}

// Taking the byte as unsigned keeps 0x9B as "\x9B"; a negative char would widen to more digits.
void AppendHex(std::string &out, unsigned char c)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
}

// `s` with its controls and `quote` and backslashes escaped.
std::string Escaped(const std::string &s, char quote)
{
    std::string out;
    size_t control = 0; // bytes of a control still to escape
    for (size_t i = 0; i < s.size(); ++i) {
        // Looks for a new control only once the last one is used up, so the bytes C2 9B count as 2
        // and both come out escaped, as "\xC2\x9B".
        if (control == 0)
            control = standin::ControlBytesAt(s.data(), s.size(), i);
        const char ch = s[i];
        if (control > 0) {
            --control;
            switch (ch) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: AppendHex(out, static_cast<unsigned char>(ch));
            }
        } else if (ch == '\\' || ch == quote) {
            out += '\\';
            out += ch;
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

std::string Shown(const std::string &name)
{
    return HasControl(name) ? "\"" + Escaped(name, '"') + "\"" : name;
}

std::string CommandArgument(const std::string &file)
{
#if defined(_WIN32)
    const char *kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./+:,@=\\";
#else
    const char *kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./+:,@%=";
#endif
    // An empty name is not plain, so it still becomes a visible quoted argument.
    const bool plain = !file.empty() && file.find_first_not_of(kPlain) == std::string::npos;
    // The dashes stay outside the quotes, as an argument of their own: "-a b" gives -- '-a b'.
    const std::string dashes = !file.empty() && file[0] == '-' ? "-- " : "";
    if (plain)
        return dashes + file;
#if defined(_WIN32)
    // A Windows file name holds no double quote and no control byte.
    return dashes + "\"" + file + "\"";
#else
    if (HasControl(file))
        return dashes + "$'" + Escaped(file, '\'') + "'";
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char ch : file)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return dashes + quoted + "'";
#endif
}

} // namespace names
