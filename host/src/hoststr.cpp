#include "hoststr.h"

#include <cstdlib>
#include <cstring>

namespace {
char *Duplicate(const char *s)
{
    const size_t n = s ? std::strlen(s) : 0;
    char *p = static_cast<char *>(std::malloc(n + 1));
    if (!p)
        std::abort();
    if (n)
        std::memcpy(p, s, n);
    p[n] = '\0';
    return p;
}
} // namespace

CStr::CStr() : buf(Duplicate("")) {}
CStr::CStr(const char *s) : buf(Duplicate(s)) {}
CStr::CStr(const CStr &o) : buf(Duplicate(o.buf)) {}

CStr &CStr::operator=(const CStr &o)
{
    if (this != &o) {
        char *p = Duplicate(o.buf);
        std::free(buf);
        buf = p;
    }
    return *this;
}

CStr::~CStr() { std::free(buf); }
CStr::operator char *() { return buf; }
const char *CStr::data() const { return buf; }
int CStr::Length() const { return static_cast<int>(std::strlen(buf)); }
