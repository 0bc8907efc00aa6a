// What the fuzz harnesses share: the libFuzzer entry points, a check that
// stops the run with a message, and a stream over the input bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// A property every input must keep. A broken one aborts, so that libFuzzer
// (or the replay program) stops and keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

// A read-only stream over the bytes, as fopen "rb" gives the reader; an
// empty input reads as an empty file.
inline FILE *OpenBytes(const uint8_t *data, size_t size)
{
    if (size == 0)
        return std::fopen("/dev/null", "rb");
    return fmemopen(const_cast<uint8_t *>(data), size, "rb");
}

// The same bytes as a stream that can only be read, as a pipe is: it
// cannot seek or tell its position.
inline FILE *OpenBytesUnseekable(const uint8_t *data, size_t size)
{
    struct Bytes {
        const uint8_t *data;
        size_t size, at;
    };
    cookie_io_functions_t io{};
    io.read = [](void *cookie, char *buffer, size_t n) -> ssize_t {
        auto *b = static_cast<Bytes *>(cookie);
        const size_t k = n < b->size - b->at ? n : b->size - b->at;
        for (size_t i = 0; i < k; ++i)
            buffer[i] = static_cast<char>(b->data[b->at + i]);
        b->at += k;
        return static_cast<ssize_t>(k);
    };
    io.close = [](void *cookie) {
        delete static_cast<Bytes *>(cookie);
        return 0;
    };
    auto *bytes = new Bytes{data, size, 0};
    FILE *f = fopencookie(bytes, "rb", io);
    if (!f)
        delete bytes;
    return f;
}

} // namespace fuzz
