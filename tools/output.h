// The end of a command's output on standard output.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace output_detail {
// The system's reason for the first flush of standard output that failed;
// 0 while none has, -1 when that flush gave none.
inline int firstFailure = 0;
} // namespace output_detail

// A write to standard output has failed, for the system's reason `why`
// (0: none given). The first failure's reason is the one shown.
inline void OutputFailedBecause(int why)
{
    if (output_detail::firstFailure == 0)
        output_detail::firstFailure = why != 0 ? why : -1;
}

// Flushes standard output: true when it has failed, now or before.
inline bool OutputFailed()
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed)
        OutputFailedBecause(errno);
    return !flushed || std::ferror(stdout);
}

// `status` when everything written to standard output reached it; else a
// one-line message and 1, with the system's reason when a failed write or
// flush gave one.
inline int OutputWritten(int status)
{
    if (!OutputFailed())
        return status;
    if (output_detail::firstFailure > 0)
        std::fprintf(stderr, "vantrel: the output could not be written: %s\n",
                     std::strerror(output_detail::firstFailure));
    else
        std::fprintf(stderr, "vantrel: the output could not be written\n");
    return 1;
}
