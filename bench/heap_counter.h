// Heap use of a stretch of code, counted at the allocator: the benchmark
// program puts its own malloc family in front of the C library's (the C
// library allows it), so every block of every library in the process is
// seen, C and C++ alike. Sizes are the usable sizes the allocator gives.
#pragma once

#include <cstddef>

namespace bench::heap {

// False where the counting allocator is not built (not glibc).
bool Available();

struct Figures {
    long long bytes = 0;       // held now, minus what was held at Start
    long long peakBytes = 0;   // the most held at any moment since Start
    long long allocations = 0; // blocks handed out since Start
};

// Starts counting from zero. Blocks that were held before count as freed
// when they go, so the figures are what the stretch added.
void Start();
Figures Read();
void Stop();

} // namespace bench::heap
