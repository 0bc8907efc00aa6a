// The host's string type.
#pragma once

#include "hostapi.h"

class HOSTAPI CStr {
public:
    CStr() : buf(inline_) { inline_[0] = '\0'; }
    CStr(const char *s);
    CStr(const CStr &o);
    CStr &operator=(const CStr &o);
    // Takes o's text: its heap block, or a copy of its inline room; o is
    // left empty.
    CStr(CStr &&o) noexcept;
    CStr &operator=(CStr &&o) noexcept;
    // Copies s (null: the empty text), which may be this string's own text
    // or a part of it.
    CStr &operator=(const char *s);
    ~CStr()
    {
        if (buf != inline_)
            FreeText();
    }

    operator char *() { return buf; }
    const char *data() const { return buf; }
    int Length() const;

private:
    // Texts up to this many bytes (the NUL included) are kept in the string
    // itself; longer ones on the heap.
    static constexpr int kInline = 24;
    void Assign(const char *s);
    void Take(CStr &o) noexcept; // o's text into a string that holds no heap block
    // Frees a text on the heap, in the host's own library: a string made
    // there may be destroyed in a plug-in's.
    void FreeText() noexcept;
    char *buf;
    char inline_[kInline];
};
