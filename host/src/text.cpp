#include "text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace standin::text {

void AppendQuoted(std::string &out, const char *s, std::size_t n)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20 || c >= 0x80) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void AppendQuoted(std::string &out, const char *s)
{
    if (!s)
        out += "null";
    else
        AppendQuoted(out, s, std::strlen(s));
}

namespace {

// The texts of floats met lately. An import logs the same few hundred
// values over and over (colour bytes / 255, percentages / 100, scales and
// offsets), and writing a float's text is the dearest part of a call log
// entry or a line of the summary. Direct-mapped by the float's bits; bits 0
// (the float +0) never comes here, so it marks an empty place.
constexpr std::size_t kFloatRoom = 64; // room for any float's text

class FloatTexts {
public:
    // Writes the text `format` gives v at p, which has room for kFloatRoom
    // characters, and answers its length.
    template <typename Format>
    std::size_t Put(char *p, float v, Format format)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        if (bits == 0)
            return format(p, v);
        Slot &slot = slots_[(bits * 2654435761u) >> 22];
        if (slot.bits != bits) {
            char text[kFloatRoom];
            const std::size_t n = format(text, v);
            if (n > sizeof slot.text) { // not met: no float's text is that long
                std::memcpy(p, text, n);
                return n;
            }
            std::memcpy(slot.text, text, n);
            slot.size = static_cast<std::uint8_t>(n);
            slot.bits = bits;
        }
        std::memcpy(p, slot.text, slot.size);
        return slot.size;
    }

private:
    struct Slot {
        std::uint32_t bits;
        std::uint8_t size;
        char text[19];
    };
    Slot slots_[1024];
};

thread_local FloatTexts shortestTexts;
thread_local FloatTexts readableTexts;

// The shortest text of v (JSON: null for NaN and the infinities, 0 for -0).
std::size_t PutFloat(char *p, float v)
{
    if (v != v || std::isinf(v)) {
        std::memcpy(p, "null", 4);
        return 4;
    }
    if (v == 0) {
        *p = '0'; // also for -0
        return 1;
    }
    return shortestTexts.Put(p, v, [](char *q, float x) {
        return static_cast<std::size_t>(std::to_chars(q, q + kFloatRoom, x).ptr - q);
    });
}

} // namespace

void AppendFloat(std::string &out, float v)
{
    char buf[kFloatRoom];
    out.append(buf, PutFloat(buf, v));
}

void AppendReadable(std::string &out, float v)
{
    char buf[kFloatRoom];
    // As printf's "%.4g" writes it in the "C" locale, whatever the numeric
    // locale is: the plug-in sets the user's own after each import.
    out.append(buf, readableTexts.Put(buf, v, [](char *q, float x) {
        const auto r = std::to_chars(q, q + kFloatRoom, static_cast<double>(x), std::chars_format::general, 4);
        return r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - q) : 0;
    }));
}

void AppendInt(std::string &out, long long v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Put together on the stack and appended at its full length, so that `out`
// grows once at most.
void AppendColor(std::string &out, const Color &c)
{
    char buf[3 * kFloatRoom + 8];
    std::size_t n = 0;
    buf[n++] = '[';
    n += PutFloat(buf + n, c.r);
    buf[n++] = ',';
    buf[n++] = ' ';
    n += PutFloat(buf + n, c.g);
    buf[n++] = ',';
    buf[n++] = ' ';
    n += PutFloat(buf + n, c.b);
    buf[n++] = ']';
    out.append(buf, n);
}

std::uint32_t Crc32(const unsigned char *p, std::size_t n)
{
    static const auto table = [] {
        struct T {
            std::uint32_t v[256];
        } t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        crc = table.v[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace standin::text
