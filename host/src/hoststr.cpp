#include "hoststr.h"

#include <cstdlib>
#include <cstring>
#include <new>

CStr::CStr() : buf(inline_) { inline_[0] = '\0'; }
CStr::CStr(const char *s) : buf(inline_) { Assign(s); }
CStr::CStr(const CStr &o) : buf(inline_) { Assign(o.buf); }

CStr &CStr::operator=(const CStr &o)
{
    if (this != &o) {
        char *old = buf;
        Assign(o.buf);
        if (old != inline_)
            std::free(old);
    }
    return *this;
}

// Copies s (null reads as the empty text) into the string; a heap block
// the string held before is the caller's to free.
void CStr::Assign(const char *s)
{
    const size_t n = s ? std::strlen(s) : 0;
    char *p = inline_;
    if (n >= static_cast<size_t>(kInline)) {
        p = static_cast<char *>(std::malloc(n + 1));
        if (!p)
            std::abort();
    }
    if (n)
        std::memmove(p, s, n);
    p[n] = '\0';
    buf = p;
}

CStr::~CStr()
{
    if (buf != inline_)
        std::free(buf);
}

CStr::operator char *() { return buf; }
const char *CStr::data() const { return buf; }
int CStr::Length() const { return static_cast<int>(std::strlen(buf)); }
