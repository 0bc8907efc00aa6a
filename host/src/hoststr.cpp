#include "hoststr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "few_bytes.h"

CStr::CStr(const char *s) : buf(inline_) { Assign(s); }
CStr::CStr(const CStr &o) : buf(inline_) { Assign(o.buf); }

CStr::CStr(CStr &&o) noexcept : buf(inline_) { Take(o); }

CStr &CStr::operator=(CStr &&o) noexcept
{
    if (this != &o) {
        if (buf != inline_)
            std::free(buf);
        Take(o);
    }
    return *this;
}

void CStr::Take(CStr &o) noexcept
{
    if (o.buf == o.inline_) {
        // The whole room, whatever the text's length: a copy of a known
        // size, with no search for the NUL.
        std::memcpy(inline_, o.inline_, sizeof inline_);
        buf = inline_;
    } else {
        buf = o.buf;
    }
    o.buf = o.inline_;
    o.inline_[0] = '\0';
}

CStr &CStr::operator=(const CStr &o) { return *this = o.buf; }

CStr &CStr::operator=(const char *s)
{
    char *old = buf;
    const auto at = reinterpret_cast<std::uintptr_t>(s);
    const auto room = reinterpret_cast<std::uintptr_t>(inline_);
    if (s && at - room < sizeof inline_) {
        // Text in the string's own room (its text or one left there before
        // a longer one): shorter than the room, moved within it.
        std::memmove(inline_, s, std::strlen(s) + 1);
        buf = inline_;
    } else {
        Assign(s); // a heap text of its own is read before it is freed
    }
    if (old != inline_)
        std::free(old);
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
    standin::CopyFewBytes(p, s, n);
    p[n] = '\0';
    buf = p;
}

void CStr::FreeText() noexcept { std::free(buf); }

int CStr::Length() const { return static_cast<int>(std::strlen(buf)); }
