#include "tools/file_names.h"

#include <cstdio>

namespace names {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool HasControl(const std::string &s)
{
    for (char ch : s)
        if (IsControl(static_cast<unsigned char>(ch)))
            return true;
    return false;
}

// `s` with its control bytes and `quote` and backslashes escaped.
std::string Escaped(const std::string &s, char quote)
{
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c == static_cast<unsigned char>(quote)) {
                out += '\\';
                out += ch;
            } else if (IsControl(c)) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += ch;
            }
        }
    }
    return out;
}

} // namespace

std::string Shown(const std::string &file)
{
    return HasControl(file) ? "\"" + Escaped(file, '"') + "\"" : file;
}

std::string CommandArgument(const std::string &file)
{
#if defined(_WIN32)
    const char *kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./+:,@=\\";
#else
    const char *kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./+:,@%=";
#endif
    const bool plain = !file.empty() && file.find_first_not_of(kPlain) == std::string::npos;
    const std::string dashes = !file.empty() && file[0] == '-' ? "-- " : "";
    if (plain)
        return dashes + file;
#if defined(_WIN32)
    // A Windows file name holds no double quote and no control byte.
    return dashes + "\"" + file + "\"";
#else
    if (HasControl(file))
        return dashes + "$'" + Escaped(file, '\'') + "'";
    std::string quoted = "'";
    for (char ch : file)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return dashes + quoted + "'";
#endif
}

} // namespace names
