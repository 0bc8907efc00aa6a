// Copies of a few bytes: the names and file names the host keeps and logs.
// (The reader has the same trick for its record, reader/stream.h; neither
// library sees the other's internals.)
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace standin {

// The most bytes CopyFewBytes copies without a call.
constexpr std::size_t kFewBytes = 32;

// Copies n bytes from `from` to `to`, which do not overlap. Up to
// kFewBytes it is two copies of a fixed size that overlap in the middle: a
// call of memcpy, or the string instruction the compiler makes of a copy
// of a size it does not know, costs more than a name's few bytes.
inline void CopyFewBytes(void *__restrict to, const void *__restrict from, std::size_t n)
{
    static_assert(kFewBytes == 32, "two copies of 16 bytes at most");
    auto *d = static_cast<unsigned char *>(to);
    const auto *s = static_cast<const unsigned char *>(from);
    auto pair = [&](auto width) {
        constexpr std::size_t w = decltype(width)::value;
        unsigned char head[w], tail[w];
        std::memcpy(head, s, w);
        std::memcpy(tail, s + n - w, w);
        std::memcpy(d, head, w);
        std::memcpy(d + n - w, tail, w);
    };
    if (n > kFewBytes)
        std::memcpy(d, s, n);
    else if (n >= 16)
        pair(std::integral_constant<std::size_t, 16>());
    else if (n >= 8)
        pair(std::integral_constant<std::size_t, 8>());
    else if (n >= 4)
        pair(std::integral_constant<std::size_t, 4>());
    else
        for (std::size_t i = 0; i < n; ++i)
            d[i] = s[i];
}

} // namespace standin
