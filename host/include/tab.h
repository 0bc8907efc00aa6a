// The host's growable tables. A table is a pointer to a TabHdr, null while
// the table has no storage; the elements follow the header.
#pragma once

#include "hostapi.h"

struct TabHdr {
    int count;
    int nalloc;
};

// Element i of a table whose elements have size es.
inline void *TabElement(TabHdr *th, int i, int es)
{
    return reinterpret_cast<char *>(th + 1) + static_cast<long>(i) * es;
}

// Sets the count to n, growing the storage when needed. Returns n.
HOSTAPI int TBSetCount(TabHdr **pth, int n, int es);
// Inserts num elements copied from el at index at, reserving extra more.
// Returns the index, or -1 when at is past the count.
HOSTAPI int TBInsertAt(TabHdr **pth, int at, int num, void *el, int es, int extra);
// Releases the storage and sets the pointer to null.
HOSTAPI void zfree(void **p);
// The host's assertion routine: reports a failed check at line of file.
HOSTAPI void assert1(int line, const char *file);
