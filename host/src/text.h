// Text helpers the stand-in shares between its call logs, its JSON state and
// its summary. Internal to the host library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "maxtypes.h"

namespace standin {

namespace text {

// Appends s as a JSON string literal: quotes, backslash and control
// characters escaped, and every byte from 0x80 up written as \u00XX (the
// byte read as Latin-1), so the result is valid JSON whatever the bytes.
void AppendQuoted(std::string &out, const char *s, std::size_t n);
void AppendQuoted(std::string &out, const char *s); // null gives null
inline void AppendQuoted(std::string &out, const std::string &s)
{
    AppendQuoted(out, s.data(), s.size());
}

void AppendFloat(std::string &out, float v);
// Four significant digits ("%.4g"): numbers for people.
void AppendReadable(std::string &out, float v);
void AppendInt(std::string &out, long long v);
// [r, g, b]
void AppendColor(std::string &out, const Color &c);

// Text made by appending to `out`. With a stream to go to, `Flush` hands it
// on whenever it has grown past a few pages (all of it when `all`), so a
// large text is never held whole; `failed` tells that a write failed.
struct Streamed {
    std::string out;
    std::FILE *sink = nullptr; // or null to keep the whole text in `out`
    bool failed = false;

    void Flush(bool all = false)
    {
        if (!sink || out.empty() || (!all && out.size() < kFlushSize))
            return;
        if (std::fwrite(out.data(), 1, out.size(), sink) != out.size())
            failed = true;
        out.clear();
    }
    static constexpr std::size_t kFlushSize = 64 * 1024;
};

// CRC-32 (polynomial 0xEDB88320, as zip and PNG use it).
std::uint32_t Crc32(const unsigned char *p, std::size_t n);

// Whether two names are the same but for the case of their ASCII letters
// (as resource and class names are compared), whatever the C locale.
inline bool SameNameNoCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

} // namespace text
} // namespace standin
