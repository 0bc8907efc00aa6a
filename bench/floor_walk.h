// The floor: the same chunk tree walked with no reader behind it. Every
// header is decoded; the bodies of the chunks that hold sub-chunks (library,
// entries, colour and percentage parents, map and mask channels) are
// descended into, every other body is stepped over. Nothing is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace bench {

// Walks the chunks in bytes [p, p + n) and answers how many it met; 0 when
// a length does not fit its parent.
size_t WalkFromMemory(const uint8_t *p, size_t n);

// The same walk through a standard-library stream: one fread per header,
// and each body that is stepped over either seeked over (one fseek) or
// read and thrown away (freads of at most 256 bytes). Answers the chunk
// count, 0 on a short read.
enum class StepOver { Seek, Read };
size_t WalkThroughStream(FILE *f, StepOver how);

} // namespace bench
