// The end of a command's output on standard output.
#pragma once

#include <cstdio>

// `status` when everything written to standard output reached it; else a
// one-line message and 1.
inline int OutputWritten(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vantrel: the output could not be written\n");
        return 1;
    }
    return status;
}
