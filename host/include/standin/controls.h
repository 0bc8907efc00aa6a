// The bytes of a text that a terminal takes as a control: the C0 controls,
// DEL, and the C1 controls as UTF-8 writes them (0xC2 0x80 to 0xC2 0x9F),
// which some terminals act on (0xC2 0x9B is a CSI). Every other byte from
// 0x80 up, as in UTF-8 letters, is none.
#pragma once

#include <cstddef>

namespace standin {

// How many bytes the control that starts at s[i] (of n) takes: 1, 2 for a
// C1 control in UTF-8, or 0 when none starts there.
inline std::size_t ControlBytesAt(const char *s, std::size_t n, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F)
        return 1;
    if (c == 0xC2 && i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0x80)
        return 2;
    return 0;
}

} // namespace standin
