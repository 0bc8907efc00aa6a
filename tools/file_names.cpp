#include "tools/file_names.h"

#include <cstdio>

namespace names {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Whether s[i] starts a C1 control written in UTF-8 (0xC2 0x80 to 0xC2
// 0x9F), which some terminals take as a control.
bool StartsC1(const std::string &s, size_t i)
{
    return static_cast<unsigned char>(s[i]) == 0xC2 && i + 1 < s.size() &&
           (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0x80;
}

bool HasControl(const std::string &s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (IsControl(static_cast<unsigned char>(s[i])) || StartsC1(s, i))
            return true;
    return false;
}

void AppendHex(std::string &out, unsigned char c)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
}

// `s` with its control bytes and `quote` and backslashes escaped.
std::string Escaped(const std::string &s, char quote)
{
    std::string out;
    bool c1 = false; // the byte is the second of a C1 control
    for (size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        const auto c = static_cast<unsigned char>(ch);
        const bool c1Lead = StartsC1(s, i);
        if (c1Lead || c1) {
            AppendHex(out, c);
            c1 = c1Lead;
            continue;
        }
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
                AppendHex(out, c);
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
