#include "tab.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "standin/noinline.h"

namespace standin {
int assertionFailures = 0;
}

namespace {
// Makes room for at least n elements of size es; false when memory is out.
bool Reserve(TabHdr **pth, int n, int es)
{
    const int have = *pth ? (*pth)->nalloc : 0;
    if (n <= have)
        return true;
    int want = have ? have : 4;
    while (want < n)
        want = want > (1 << 29) ? n : want * 2;
    const size_t bytes = sizeof(TabHdr) + static_cast<size_t>(want) * static_cast<size_t>(es);
    auto *th = static_cast<TabHdr *>(std::realloc(*pth, bytes));
    if (!th)
        return false;
    if (!*pth)
        th->count = 0;
    th->nalloc = want;
    *pth = th;
    return true;
}
} // namespace

int TBSetCount(TabHdr **pth, int n, int es)
{
    if (n < 0)
        n = 0;
    if (n == 0 && !*pth)
        return 0;
    if (!Reserve(pth, n, es))
        return (*pth) ? (*pth)->count : 0;
    (*pth)->count = n;
    return n;
}

namespace {
// Every insert the common path below does not take. Out of line, so that
// the common path keeps no registers of its own.
STANDIN_NOINLINE int InsertSlowly(TabHdr **pth, int at, int num, void *el, int es, int extra)
{
    const int count = *pth ? (*pth)->count : 0;
    if (at < 0 || at > count || num < 0)
        return -1;
    const int room = count + num + (extra > 0 ? extra : 0);
    if (room == 0)
        return at; // nothing to insert into a table without storage, nor room asked for
    if (!Reserve(pth, room, es))
        return -1;
    char *base = static_cast<char *>(TabElement(*pth, 0, es));
    if (at < count) // else an append, nearly always: nothing to move
        std::memmove(base + static_cast<size_t>(at + num) * es, base + static_cast<size_t>(at) * es,
                     static_cast<size_t>(count - at) * es);
    if (el)
        std::memcpy(base + static_cast<size_t>(at) * es, el, static_cast<size_t>(num) * es);
    (*pth)->count = count + num;
    return at;
}
} // namespace

int TBInsertAt(TabHdr **pth, int at, int num, void *el, int es, int extra)
{
    // One element of a pointer's or an int's size appended in room the
    // table already has, as a table filled element by element nearly always
    // is (the plug-in's material pointers): what the general path does
    // then, the element copied at a known size, with no call.
    TabHdr *th = *pth;
    if (th && num == 1 && el && at == th->count && at >= 0 && at < th->nalloc && extra <= 0) {
        void *to = TabElement(th, at, es);
        if (es == 8)
            std::memcpy(to, el, 8);
        else if (es == 4)
            std::memcpy(to, el, 4);
        else
            return InsertSlowly(pth, at, num, el, es, extra);
        th->count = at + 1;
        return at;
    }
    return InsertSlowly(pth, at, num, el, es, extra);
}

void zfree(void **p)
{
    std::free(*p);
    *p = nullptr;
}

void assert1(int line, const char *file)
{
    ++standin::assertionFailures;
    std::fprintf(stderr, "host assertion failed: %s, line %d\n", file ? file : "?", line);
}
